#!/usr/bin/env node
// The page of the web build in headless Chromium, each case against the
// Linux reference (tools/page_reference) for the same case: the screen
// cell for cell, the exit code, the report line and every file of the
// folder byte for byte.
//
//   node run_page_tests.js GROUP --site DIR --reference PAGE_REFERENCE
//        --data TESTS_DATA --work DIR [--chromium PATH]
//
// GROUP: a group of cases.js, or stop, upload, screenshots, layout, offline
// or listing_reads.
// ZOBRIX_PAGE_TESTS_BROWSER_OUTPUT=1 shows the browser's own output.
'use strict';

const {spawnSync} = require('child_process');
const fs = require('fs');
const path = require('path');

const {caseGroups} = require('./cases');
const {makeSetup, snapshotFolder, copyFolder, removeFolder} = require('./case_files');
const {compareRun, compareFiles, compareDeniedWrite} = require('./compare');
const session = require('./page_session');
const {startServer} = require('./static_server');
const special = Object.assign({}, require('./special_cases'), require('./screen_layout'),
    require('./offline'), require('./listing_reads'));

function readOptions(argv) {
  const options = {group: argv[0], chromium: '/usr/bin/chromium'};
  for (let i = 1; i + 1 < argv.length; i += 2) {
    options[argv[i].replace(/^--/, '')] = argv[i + 1];
  }
  for (const needed of ['site', 'reference', 'data', 'work']) {
    if (!options[needed]) throw new Error(`--${needed} is missing`);
  }
  if (!fs.existsSync(path.join(options.site, 'index.html'))) {
    throw new Error(`no site at ${options.site}: build the web preset first`);
  }
  return options;
}

// The Linux reference's run in folder: {cells, cursor, exitCode, report}.
function runReference(reference, folder, keys, words) {
  const args = [folder];
  for (const key of keys) args.push('--key', key);
  args.push('--', ...words);
  const result = spawnSync(reference, args, {encoding: 'utf8', maxBuffer: 1 << 24});
  if (result.status !== 0) {
    throw new Error(`the Linux reference failed (${result.status}): ${result.stderr}`);
  }
  return JSON.parse(result.stdout);
}

// Makes the case's input folder and runs the Linux reference on a copy.
function prepareCase(options, name, setup) {
  const input = path.join(options.work, 'input', name);
  const linux = path.join(options.work, 'linux', name);
  removeFolder(input);
  removeFolder(linux);
  fs.mkdirSync(input, {recursive: true});
  const words = makeSetup(options.data, input);
  setup(words);
  copyFolder(input, linux);
  return {input, linux, readOnly: words.readOnly};
}

async function runCase(options, page, entry) {
  const [name, keys, setup, ...words] = entry;
  const folders = prepareCase(options, name, setup);
  const reference = runReference(options.reference, folders.linux, keys, words);
  const expectedFiles = snapshotFolder(folders.linux);
  await session.putCaseFolder(page, name, snapshotFolder(folders.input), folders.readOnly);
  const run = await session.runCommand(page, words, keys);
  const actualFiles = await session.readCaseFolder(page, name);
  await session.removeCaseFolder(page, name);
  let problems;
  if (entry.deniedWrite && reference.exitCode !== 5) {
    problems = compareDeniedWrite(entry.deniedWrite, snapshotFolder(folders.input), run, actualFiles);
  } else {
    problems = compareRun(reference, expectedFiles, run, actualFiles);
  }
  problems.push(...page.zobrixProblems.splice(0));
  return problems;
}

// The screen the page shows once it has loaded: the usage screen of a run
// without arguments.
async function checkLoadedScreen(options, page) {
  const folders = prepareCase(options, 'on_load', () => {});
  const reference = runReference(options.reference, folders.linux, [], []);
  const screen = await page.evaluate(() => window.zobrix.screen());
  const problems = compareRun(reference, [], {exitCode: 0, report: '', screen}, []);
  problems.push(...page.zobrixProblems.splice(0));
  return problems;
}

async function runGroup(options, browser, url, cases) {
  let failures = 0;
  const page = await session.openPage(browser, url);
  const onLoad = await checkLoadedScreen(options, page);
  console.log(onLoad.length === 0 ? 'same: page.on_load' : 'DIFFERENT: page.on_load');
  for (const problem of onLoad) console.log(`  ${problem}`);
  if (onLoad.length > 0) failures++;
  for (const entry of cases) {
    const name = entry[0];
    let problems;
    try {
      problems = await runCase(options, page, entry);
    } catch (error) {
      problems = [`the case could not run: ${error.stack || error}`];
    }
    if (problems.length === 0) {
      console.log(`same: ${name}`);
    } else {
      failures++;
      console.log(`DIFFERENT: ${name}: zobrix ${session.commandLine(entry.slice(3))}`);
      for (const problem of problems) console.log(`  ${problem}`);
    }
  }
  await page.close();
  console.log(`${cases.length + 1} cases, ${failures} failing`);
  return cases.length > 0 && failures === 0;
}

async function main() {
  const options = readOptions(process.argv.slice(2));
  fs.mkdirSync(options.work, {recursive: true});
  const server = await startServer(options.site, path.join(options.work, 'input'));
  const browser = await session.launchBrowser(options.chromium, path.join(options.work, 'profile'));
  let passed = false;
  try {
    const groups = caseGroups(options.data);
    if (groups[options.group]) {
      passed = await runGroup(options, browser, server.url, groups[options.group]);
    } else if (special[options.group]) {
      const context = {options, browser, server, url: server.url, prepareCase, runReference,
        compareFiles, snapshotFolder};
      passed = await special[options.group](context);
    } else {
      throw new Error(`no group '${options.group}'`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
  process.exitCode = passed ? 0 : 1;
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exitCode = 1;
});
