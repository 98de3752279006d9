#!/usr/bin/env node
// `c` and `p` on an 8 MiB image in headless Chromium, from the command to
// the success screen, against the Linux build on the same inputs. A
// measurement, never a test: it prints the medians, and bench/README.md
// keeps the figures of a run by hand.
//
//   node bench/web_bench.js --site build-web/site --zobrix build-release/zobrix
//        --inputs build-release/tools/make_bench_inputs [--runs 5] [--chromium PATH]
//
// NODE_PATH must reach puppeteer-core (build-web/page-tests-driver/node_modules).
'use strict';

const {spawnSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const session = require('../tests/web/page_session');
const {startServer} = require('../tests/web/static_server');

const Cases = [
  {name: 'floor: one plain copy of the 8 MiB image (cp; a script in the page)', floor: true,
    files: ['bad_big.gb']},
  {name: 'the usage screen (a run\'s start and end alone)', words: [], files: [], success: 'Usage'},
  {name: 'c, 8 MiB, checksum repaired in place', words: ['c', 'bad_big.gb'], files: ['bad_big.gb'],
    success: 'Checksum'},
  {name: 'p, 8 MiB, 5,000 records, in place', words: ['p', 'patch_big.ips', 'plain_big.gb'],
    files: ['patch_big.ips', 'plain_big.gb'], success: 'patched'},
];

function readOptions(argv) {
  const options = {runs: 5, chromium: '/usr/bin/chromium'};
  for (let i = 0; i + 1 < argv.length; i += 2) options[argv[i].replace(/^--/, '')] = argv[i + 1];
  for (const needed of ['site', 'zobrix', 'inputs']) {
    if (!options[needed]) throw new Error(`--${needed} is missing`);
  }
  options.runs = Number(options.runs);
  options.zobrix = path.resolve(options.zobrix);
  return options;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function screenText(cells) {
  return cells.map(([byte]) => String.fromCharCode(byte)).join('');
}

// One Linux run on fresh copies of the inputs, timed from the start of the
// process to its end.
function timeLinux(options, inputs, entry) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zobrix-bench-linux-'));
  for (const file of entry.files) fs.copyFileSync(path.join(inputs, file), path.join(folder, file));
  const start = process.hrtime.bigint();
  const result = spawnSync(options.zobrix, entry.words, {cwd: folder, input: '',
    env: {...process.env, XDG_STATE_HOME: folder}, maxBuffer: 1 << 24});
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  fs.rmSync(folder, {recursive: true, force: true});
  if (result.status !== 0) {
    throw new Error(`zobrix ${entry.words.join(' ')} failed (${result.status}): ${result.stderr}`);
  }
  return seconds;
}

// One run in the page on fresh copies in its private storage, timed in the
// page from zobrix.run to the success screen.
async function timePage(page, entry, index) {
  const name = `bench-${index}`;
  await session.putCaseFolder(page, name, entry.files.map((file) => ({path: file, kind: 'file'})), []);
  const timed = await page.evaluate(async (line) => {
    const start = performance.now();
    const ending = await window.zobrix.run(line);
    return {seconds: (performance.now() - start) / 1000, ending, screen: window.zobrix.screen()};
  }, session.commandLine(entry.words));
  await session.removeCaseFolder(page, name);
  if (timed.ending.exitCode !== 0 || !screenText(timed.screen.cells).includes(entry.success)) {
    throw new Error(`the page's ${entry.words.join(' ')} did not succeed: ${timed.ending.report}`);
  }
  return timed.seconds;
}

// The floor: one plain copy of the image by a script, through the same
// file interfaces as the program's, in blocks as large as the program's
// reads (76 KiB), timed in the page.
async function timeFloorCopy(page, index) {
  const name = `bench-${index}`;
  await session.putCaseFolder(page, name, [{path: 'bad_big.gb', kind: 'file'}], []);
  const seconds = await page.evaluate(async (casesFolder, name) => {
    const root = await navigator.storage.getDirectory();
    const folder = await (await root.getDirectoryHandle(casesFolder)).getDirectoryHandle(name);
    const start = performance.now();
    const file = await (await folder.getFileHandle('bad_big.gb')).getFile();
    const stream = await (await folder.getFileHandle('copy.gb', {create: true})).createWritable();
    for (let at = 0; at < file.size; at += 77824) {
      const bytes = new Uint8Array(await file.slice(at, at + 77824).arrayBuffer());
      await stream.write({type: 'write', position: at, data: bytes});
    }
    await stream.close();
    return (performance.now() - start) / 1000;
  }, 'web-tests', name);
  await session.removeCaseFolder(page, name);
  return seconds;
}

// The Linux floor: cp of the same image.
function timeLinuxCopy(inputs) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zobrix-bench-linux-'));
  const start = process.hrtime.bigint();
  const result = spawnSync('cp', [path.join(inputs, 'bad_big.gb'), path.join(folder, 'copy.gb')]);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  fs.rmSync(folder, {recursive: true, force: true});
  if (result.status !== 0) throw new Error('cp failed');
  return seconds;
}

async function main() {
  const options = readOptions(process.argv.slice(2));
  const inputs = fs.mkdtempSync(path.join(os.tmpdir(), 'zobrix-bench-inputs-'));
  const made = spawnSync(options.inputs, [inputs, '--small', '32768', '--mid', '1048576',
    '--big', '8388608', '--dir-count', '1', '--records', '5000'], {stdio: 'inherit'});
  if (made.status !== 0) throw new Error('make_bench_inputs failed');
  // The server offers the inputs where the page takes a case's files from.
  const served = fs.mkdtempSync(path.join(os.tmpdir(), 'zobrix-bench-served-'));
  const server = await startServer(options.site, served);
  const browser = await session.launchBrowser(options.chromium);
  try {
    const page = await session.openPage(browser, server.url);
    console.log(`| command | Linux (median of ${options.runs}) | page (median of ${options.runs}) | ratio |`);
    console.log('| --- | --- | --- | --- |');
    for (const [index, entry] of Cases.entries()) {
      fs.mkdirSync(path.join(served, `bench-${index}`), {recursive: true});
      for (const file of entry.files) {
        fs.copyFileSync(path.join(inputs, file), path.join(served, `bench-${index}`, file));
      }
      const linux = [];
      const web = [];
      if (entry.floor) {
        for (let run = 0; run < options.runs; run++) {
          linux.push(timeLinuxCopy(inputs));
          web.push(await timeFloorCopy(page, index));
        }
      }
      for (let run = 0; run < options.runs && !entry.floor; run++) {
        linux.push(timeLinux(options, inputs, entry));
        web.push(await timePage(page, entry, index));
      }
      const l = median(linux);
      const w = median(web);
      console.log(`| ${entry.name} | ${l.toFixed(3)} s | ${w.toFixed(3)} s | ${(w / l).toFixed(1)} |`);
    }
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(inputs, {recursive: true, force: true});
    fs.rmSync(served, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exitCode = 1;
});
