// The page in headless Chromium through window.zobrix: a case's files put
// into a fresh folder of the page's private storage, the run, its keys on
// #screen, and what the run left read back.
'use strict';

const fs = require('fs');
const puppeteer = require('puppeteer-core');

// The folder of the private storage that holds the cases' folders.
const CasesFolder = 'web-tests';

// profile: a fresh folder for the browser's profile (its private storage
// among it), made anew here; none given, puppeteer makes and removes one.
async function launchBrowser(chromium, profile) {
  if (profile) {
    fs.rmSync(profile, {recursive: true, force: true});
    fs.mkdirSync(profile, {recursive: true});
  }
  return puppeteer.launch({
    executablePath: chromium,
    userDataDir: profile,
    headless: true,
    dumpio: Boolean(process.env.ZOBRIX_PAGE_TESTS_BROWSER_OUTPUT),
    args: ['--headless=new', '--no-sandbox', '--no-first-run', '--no-default-browser-check',
      '--disable-gpu', '--disable-dev-shm-usage'],
  });
}

// A fresh tab on the site, once the usage screen stands; the names in
// missing are taken from window before the page's scripts run.
async function openPageWithout(browser, url, missing) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument((names) => {
    for (const name of names) delete window[name];
  }, missing);
  return showUsage(page, url);
}

async function openPage(browser, url) {
  return showUsage(await browser.newPage(), url);
}

async function showUsage(page, url) {
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('error', (error) => console.log(`  the page crashed: ${error.message}`));
  // A browser asks for /favicon.ico on its own; the site has none.
  page.on('response', (response) => {
    if (response.status() >= 400 && !response.url().endsWith('/favicon.ico')) {
      problems.push(`HTTP ${response.status()} for ${response.url()}`);
    }
  });
  page.on('console', (message) => {
    if (message.type() === 'error' && !message.text().startsWith('Failed to load resource')) {
      problems.push(`console: ${message.text()}`);
    }
  });
  try {
    await page.goto(url, {waitUntil: 'load'});
    await page.waitForFunction(() => Boolean(window.zobrix && window.zobrix.ready));
    await page.evaluate(() => window.zobrix.ready);
  } catch (error) {
    throw new Error(`the page did not show its usage screen: ${error.message}\n  ` +
        problems.join('\n  '));
  }
  page.zobrixProblems = problems;
  return page;
}

// Makes the case's folder anew in the private storage from the files the
// server offers at /case-input/<name>/, marks the read-only ones, and makes
// it the current directory of the next runs.
async function putCaseFolder(page, name, entries, readOnly) {
  await page.evaluate(async (casesFolder, name, entries, readOnly) => {
    const root = await navigator.storage.getDirectory();
    const cases = await root.getDirectoryHandle(casesFolder, {create: true});
    await cases.removeEntry(name, {recursive: true}).catch(() => {});
    const folder = await cases.getDirectoryHandle(name, {create: true});
    const folderOf = async (entryPath) => {
      let dir = folder;
      const names = entryPath.split('/');
      names.pop();
      for (const part of names) dir = await dir.getDirectoryHandle(part, {create: true});
      return dir;
    };
    const putEntry = async (entry) => {
      const last = entry.path.split('/').pop();
      const dir = await folderOf(entry.path);
      if (entry.kind === 'directory') {
        await dir.getDirectoryHandle(last, {create: true});
        return;
      }
      const response = await fetch(`/case-input/${encodeURIComponent(name)}/${entry.path
          .split('/').map(encodeURIComponent).join('/')}`);
      if (!response.ok) throw new Error(`no input file ${entry.path}`);
      const stream = await (await dir.getFileHandle(last, {create: true})).createWritable();
      await stream.write(await response.arrayBuffer());
      await stream.close();
    };
    // The folders first, then the files, sixteen at a time.
    for (const entry of entries) {
      if (entry.kind === 'directory') await putEntry(entry);
    }
    const files = entries.filter((entry) => entry.kind !== 'directory');
    for (let i = 0; i < files.length; i += 16) {
      await Promise.all(files.slice(i, i + 16).map(putEntry));
    }
    // A file opened without write permission: its handle has no
    // readwrite permission and no writable stream, as a picked file's
    // has when the user gave read access alone.
    const denied = new Set(readOnly);
    const withoutWrite = (handle) => {
      if (handle.kind !== 'file' || !denied.has(handle.name)) return handle;
      handle.queryPermission = async (options) =>
        (options && options.mode === 'readwrite' ? 'denied' : 'granted');
      handle.requestPermission = handle.queryPermission;
      handle.createWritable = async () => {
        throw new DOMException('The file was opened without write permission', 'NotAllowedError');
      };
      return handle;
    };
    const getFileHandle = folder.getFileHandle.bind(folder);
    folder.getFileHandle = async (fileName, options) =>
      withoutWrite(await getFileHandle(fileName, options));
    const values = folder.values.bind(folder);
    folder.values = async function* () {
      for await (const handle of values()) yield withoutWrite(handle);
    };
    folder.entries = async function* () {
      for await (const handle of folder.values()) yield [handle.name, handle];
    };
    await window.zobrix.useFolder(folder);
  }, CasesFolder, name, entries.map(({path, kind}) => ({path, kind})), readOnly);
}

// The command line as the page takes it: words with a blank or none at
// all in "...".
function commandLine(words) {
  return words.map((word) => (word === '' || /\s/.test(word) ? `"${word}"` : word)).join(' ');
}

// Runs the command, typing each key on #screen once the program waits for
// one; resolves to {exitCode, report, screen, keysProblem}.
async function runCommand(page, words, keys) {
  await page.evaluate((line) => {
    window.zobrixTestRun = window.zobrix.run(line);
    window.zobrixTestRun.then(() => {}, () => {});
  }, commandLine(words));
  const screen = await page.$('#screen');
  let keysProblem = null;
  for (const [index, key] of keys.entries()) {
    const now = await page.evaluate(() => Promise.race([
      window.zobrix.waitingForKey().then(() => 'waiting'),
      window.zobrixTestRun.then(() => 'ended'),
    ]));
    if (now === 'ended') {
      keysProblem = `the run ended before it read key ${index + 1} of ${keys.length} (${key})`;
      break;
    }
    await screen.press(key);
  }
  const ending = await page.evaluate(() => window.zobrixTestRun);
  const shown = await page.evaluate(() => window.zobrix.screen());
  return {exitCode: ending.exitCode, report: ending.report, screen: shown, keysProblem};
}

// Every file and folder of the case's folder: [{path, kind, size, bytes}];
// bytes (base64) only for files up to limit bytes, and a SHA-256 for all.
async function readCaseFolder(page, name, limit = 4 << 20) {
  return page.evaluate(async (casesFolder, name, limit) => {
    const root = await navigator.storage.getDirectory();
    const cases = await root.getDirectoryHandle(casesFolder);
    const folder = await cases.getDirectoryHandle(name);
    const entries = [];
    const toBase64 = (bytes) => {
      let text = '';
      for (let i = 0; i < bytes.length; i += 32768) {
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
      }
      return btoa(text);
    };
    const walk = async (dir, prefix) => {
      for await (const [entryName, handle] of FileSystemDirectoryHandle.prototype.entries.call(dir)) {
        const entryPath = prefix + entryName;
        if (handle.kind === 'directory') {
          entries.push({path: entryPath, kind: 'directory'});
          await walk(handle, entryPath + '/');
          continue;
        }
        const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
        entries.push({
          path: entryPath, kind: 'file', size: bytes.length,
          sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''),
          bytes: bytes.length <= limit ? toBase64(bytes) : null,
        });
      }
    };
    await walk(folder, '');
    return entries.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
  }, CasesFolder, name, limit);
}

// Every file of the private storage outside the cases' folder, by path.
async function storageFilesOutsideCases(page) {
  return page.evaluate(async (casesFolder) => {
    const found = [];
    const walk = async (dir, prefix) => {
      for await (const [entryName, handle] of dir.entries()) {
        if (prefix === '' && entryName === casesFolder) continue;
        if (handle.kind === 'directory') await walk(handle, `${prefix}${entryName}/`);
        else found.push(prefix + entryName);
      }
    };
    await walk(await navigator.storage.getDirectory(), '');
    return found.sort();
  }, CasesFolder);
}

async function removeCaseFolder(page, name) {
  await page.evaluate(async (casesFolder, name) => {
    const root = await navigator.storage.getDirectory();
    const cases = await root.getDirectoryHandle(casesFolder, {create: true});
    await cases.removeEntry(name, {recursive: true}).catch(() => {});
  }, CasesFolder, name);
}

// Prints a case's outcome; true when it has no problems.
function say(name, problems) {
  if (problems.length === 0) {
    console.log(`same: ${name}`);
    return true;
  }
  console.log(`DIFFERENT: ${name}`);
  for (const problem of problems) console.log(`  ${problem}`);
  return false;
}

module.exports = {
  CasesFolder, say, launchBrowser, openPage, openPageWithout, putCaseFolder, runCommand, readCaseFolder, storageFilesOutsideCases,
  removeCaseFolder, commandLine,
};
