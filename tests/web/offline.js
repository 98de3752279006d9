// The page offline: after a first load, with the server stopped, the page
// loads from its service worker's cache, shows the usage screen and runs
// `i` on a file of its private storage, each as the Linux build does.
'use strict';

const {compareRun} = require('./compare');
const session = require('./page_session');

// The first load: the service worker installed with the site's files in
// its cache (its install fills the cache before it becomes active).
async function loadOnline(context, name, entries) {
  const page = await session.openPage(context.browser, context.url);
  const kept = await page.evaluate(() => window.zobrix.offline);
  await session.putCaseFolder(page, name, entries, []);
  const problems = page.zobrixProblems.splice(0);
  if (kept !== true) problems.push(`zobrix.offline gave ${kept}: no service worker keeps the site`);
  await page.close();
  return problems;
}

async function serverAnswers(url) {
  try {
    await fetch(url);
    return true;
  } catch (error) {
    return false;
  }
}

// The case's folder as the first load left it in the private storage.
async function useStoredCaseFolder(page, name) {
  await page.evaluate(async (casesFolder, name) => {
    const root = await navigator.storage.getDirectory();
    const folder = await (await root.getDirectoryHandle(casesFolder)).getDirectoryHandle(name);
    await window.zobrix.useFolder(folder);
  }, session.CasesFolder, name);
}

async function offline(context) {
  const name = 'offline.i_libbet_gb';
  const folders = context.prepareCase(context.options, name, (s) => s.rom('libbet.gb'));
  const usage = context.runReference(context.options.reference, folders.linux, [], []);
  const information = context.runReference(context.options.reference, folders.linux, [],
      ['i', 'libbet.gb']);
  const expectedFiles = context.snapshotFolder(folders.linux);
  const problems = await loadOnline(context, name, context.snapshotFolder(folders.input));
  if (problems.length > 0) return session.say(name, problems);
  await context.server.close();
  if (await serverAnswers(context.url)) problems.push('the server still answers after it was stopped');
  const page = await session.openPage(context.browser, context.url);
  if (!(await page.evaluate(() => Boolean(navigator.serviceWorker.controller)))) {
    problems.push('the second load is not in the service worker\'s charge');
  }
  const shown = await page.evaluate(() => window.zobrix.screen());
  problems.push(...compareRun(usage, [], {exitCode: 0, report: '', screen: shown}, [])
      .map((problem) => `on load: ${problem}`));
  await useStoredCaseFolder(page, name);
  const run = await session.runCommand(page, ['i', 'libbet.gb'], []);
  problems.push(...compareRun(information, expectedFiles, run, await session.readCaseFolder(page, name))
      .map((problem) => `i libbet.gb: ${problem}`));
  problems.push(...page.zobrixProblems.splice(0));
  await page.close();
  return session.say(name, problems);
}

module.exports = {offline};
