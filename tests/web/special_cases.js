// The cases beyond one run against the reference: Stop during a long copy,
// the upload and download path of a browser without file handles, and the
// screenshots of the page.
'use strict';

const fs = require('fs');
const path = require('path');

const {compareRun, sha256} = require('./compare');
const session = require('./page_session');

const {say} = session;

// Waits in the page until the progress meter stands between 1 and 99
// percent (from percent on), then stops the run at once, in the same turn of the page: by
// zobrix.stop(), by a click on the Stop button, or by Ctrl+C on the screen.
async function stopDuringTheCopy(page, how, from) {
  return page.evaluate(async (how, from) => {
    const percentShown = () => {
      const cells = window.zobrix.screen().cells;
      for (let i = 3; i < cells.length; i++) {
        if (cells[i][0] !== 0x25) continue;
        let digits = '';
        for (let j = i - 1; j >= 0 && cells[j][0] >= 0x30 && cells[j][0] <= 0x39; j--) {
          digits = String.fromCharCode(cells[j][0]) + digits;
        }
        if (digits !== '') return Number(digits);
      }
      return null;
    };
    let ended = false;
    window.zobrixTestRun.then(() => { ended = true; });
    for (;;) {
      const percent = percentShown();
      if (percent !== null && percent >= from && percent < 100) break;
      if (ended) return {stoppedAt: null};
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
    const stoppedAt = percentShown();
    if (how === 'button') {
      document.getElementById('stop').click();
    } else if (how === 'ctrl_c') {
      window.getSelection().removeAllRanges();
      document.getElementById('screen').dispatchEvent(new KeyboardEvent('keydown',
          {key: 'c', code: 'KeyC', ctrlKey: true, bubbles: true, cancelable: true}));
    } else {
      await window.zobrix.stop();
    }
    const ending = await window.zobrixTestRun;
    return {stoppedAt, ending};
  }, how, from);
}

// Stop during the copy of a 32 MiB image: the image as it was, no work
// file left in the private storage, the run's report saying it was stopped.
async function stopOnce(context, how, from) {
  const name = `stop.${how}_from_${from}_percent_of_32_mib`;
  const folders = context.prepareCase(context.options, name,
      (s) => s.large('rom_8Mb.gb', 'big.gb', 32 << 20));
  const page = await session.openPage(context.browser, context.url);
  const before = context.snapshotFolder(folders.input);
  await session.putCaseFolder(page, name, before, []);
  const storageBefore = await session.storageFilesOutsideCases(page);
  await page.evaluate(() => {
    window.zobrixTestRun = window.zobrix.run('a big.gb');
  });
  const result = await stopDuringTheCopy(page, how, from);
  const problems = [];
  if (result.stoppedAt === null) {
    problems.push('the run ended before the meter showed a part of the copy');
  } else {
    console.log(`  stopped at ${result.stoppedAt} %: exit ${result.ending.exitCode}, ` +
        `report '${result.ending.report}'`);
    if (!result.ending.report) problems.push('no report line says the run was stopped');
    if (result.ending.exitCode === 0) problems.push('a stopped run ended with exit code 0');
  }
  context.compareFiles(before, await session.readCaseFolder(page, name, 0), problems,
      'before the run');
  const storageAfter = await session.storageFilesOutsideCases(page);
  if (JSON.stringify(storageAfter) !== JSON.stringify(storageBefore)) {
    problems.push(`the private storage holds ${storageAfter.join(', ')} after the stop, ` +
        `${storageBefore.join(', ') || 'nothing'} before the run`);
  }
  problems.push(...page.zobrixProblems.splice(0));
  await session.removeCaseFolder(page, name);
  await page.close();
  return say(name, problems);
}

async function stop(context) {
  let passed = true;
  for (const how of ['zobrix_stop', 'button', 'ctrl_c']) {
    passed = (await stopOnce(context, how, 1)) && passed;
  }
  // Late in the run, while the image itself is being written anew.
  passed = (await stopOnce(context, 'zobrix_stop', 90)) && passed;
  return passed;
}

// PNG pictures of #screen: the usage screen, the information form and the
// title editor, written into the screens folder of the build.
async function screenshots(context) {
  const screens = context.options.screens || path.join(context.options.work, 'screens');
  fs.mkdirSync(screens, {recursive: true});
  const name = 'screenshots';
  const folders = context.prepareCase(context.options, name, (s) => {
    fs.copyFileSync(path.join(context.options.data, '..', '..', 'samples', 'zobrix-sample.gb'),
        path.join(s.folder, 'zobrix-sample.gb'));
  });
  const page = await session.openPage(context.browser, context.url);
  await page.setViewport({width: 1024, height: 768});
  const screen = await page.$('#screen');
  const shoot = async (file) => {
    await screen.screenshot({path: path.join(screens, file)});
    console.log(`wrote ${path.join(screens, file)}`);
  };
  await shoot('usage.png');
  await session.putCaseFolder(page, name, context.snapshotFolder(folders.input), []);
  const information = await session.runCommand(page, ['i', 'zobrix-sample.gb'], []);
  await shoot('information.png');
  await page.evaluate(() => {
    window.zobrixTestRun = window.zobrix.run('e zobrix-sample.gb');
  });
  for (const key of ['N', 'E', 'W', ' ', 'T', 'I', 'T', 'L', 'E']) {
    await page.evaluate(() => window.zobrix.waitingForKey());
    await screen.press(key);
  }
  await page.evaluate(() => window.zobrix.waitingForKey());
  await shoot('editor.png');
  await screen.press('Escape');
  const editor = await page.evaluate(() => window.zobrixTestRun);
  const problems = page.zobrixProblems.splice(0);
  if (information.exitCode !== 0 || editor.exitCode !== 0) {
    problems.push(`exit codes ${information.exitCode} and ${editor.exitCode}, not 0`);
  }
  for (const file of ['usage.png', 'information.png', 'editor.png']) {
    const bytes = fs.readFileSync(path.join(screens, file));
    if (bytes.length < 1000 || bytes.toString('latin1', 1, 4) !== 'PNG') {
      problems.push(`${file} is no picture`);
    }
  }
  await session.removeCaseFolder(page, name);
  await page.close();
  return say(name, problems);
}

// A browser without file handles (no pickers, as Firefox and Safari): on
// the page's second load the user uploads the files, runs the command, and
// downloads every file the run created or changed; the downloads are the
// Linux build's files, byte for byte, and the screen its screen.
async function uploadCase(context, page, [name, keys, setup, ...words]) {
  const folders = context.prepareCase(context.options, name, setup);
  const reference = context.runReference(context.options.reference, folders.linux, keys, words);
  const inputs = context.snapshotFolder(folders.input);
  const expected = context.snapshotFolder(folders.linux).filter((entry) => {
    const input = inputs.find((before) => before.path === entry.path);
    return !input || !input.bytes.equals(entry.bytes);
  });
  await page.evaluate(() => window.zobrix.clearStorage()).catch((error) => {
    throw new Error(`zobrix.clearStorage() failed: ${error.message}`);
  });
  // The file input's change starts the upload; zobrix.uploaded() is its
  // promise, which names the files once they are the current folder.
  const upload = await page.$('#upload');
  await upload.uploadFile(...inputs.map((entry) => path.join(folders.input, entry.path)));
  const uploaded = await page.evaluate(() => window.zobrix.uploaded());
  const names = inputs.map((entry) => entry.path).sort();
  if (!uploaded || JSON.stringify([...uploaded.names].sort()) !== JSON.stringify(names)) {
    throw new Error(`zobrix.uploaded() gave ${JSON.stringify(uploaded)}, not the upload of ` +
        names.join(', '));
  }
  const run = await session.runCommand(page, words, keys);
  const downloads = await downloadOffered(context, page, name);
  const problems = compareRun(reference, expected, run, downloads);
  problems.push(...page.zobrixProblems.splice(0));
  return say(`upload.${name}`, problems);
}

// Clicks every download link of the page, as the user would, and reads
// each file from the download folder once the browser says it is complete.
async function downloadOffered(context, page, name) {
  const folder = path.join(context.options.work, 'downloads', name);
  fs.rmSync(folder, {recursive: true, force: true});
  fs.mkdirSync(folder, {recursive: true});
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior',
      {behavior: 'allowAndName', downloadPath: folder, eventsEnabled: true});
  const links = await page.$$('#downloads a[download]');
  const downloads = [];
  for (const link of links) {
    const fileName = await link.evaluate((element) => element.download);
    const done = new Promise((resolve) => {
      const started = new Map();
      cdp.on('Browser.downloadWillBegin', (event) => started.set(event.guid, event));
      cdp.on('Browser.downloadProgress', (event) => {
        if (event.state === 'completed' || event.state === 'canceled') resolve(event);
      });
    });
    await link.click();
    const event = await done;
    cdp.removeAllListeners('Browser.downloadProgress');
    cdp.removeAllListeners('Browser.downloadWillBegin');
    if (event.state !== 'completed') throw new Error(`the download of ${fileName} was cancelled`);
    // allowAndName keeps the file under its download's id.
    const bytes = fs.readFileSync(path.join(folder, event.guid));
    downloads.push({path: fileName, kind: 'file', size: bytes.length, sha256: sha256(bytes),
      bytes: bytes.toString('base64')});
  }
  await cdp.detach();
  return downloads.sort((a, b) => (a.path < b.path ? -1 : 1));
}

// Which of the buttons that bring files in the page shows.
async function shownButtons(page) {
  return page.evaluate(() => {
    const shown = (id) => document.getElementById(id).getClientRects().length > 0;
    return {folder: shown('open-folder'), files: shown('open-files'), upload: shown('upload-label')};
  });
}

async function upload(context) {
  // The first load, in Chromium as it is: the files opened through their
  // handles, nothing to upload.
  const first = await session.openPage(context.browser, context.url);
  const withHandles = await shownButtons(first);
  const firstProblems = first.zobrixProblems.splice(0);
  if (!withHandles.folder || !withHandles.files) {
    firstProblems.push('the page offers no button to open files or a folder where the browser has file handles');
  }
  if (withHandles.upload) firstProblems.push('the page offers to upload files where the browser has file handles');
  let passed = say('upload.only_open_offered_with_file_handles', firstProblems);
  await first.close();
  // The second load, as a browser without the File System Access API has it.
  const second = await session.openPageWithout(context.browser, context.url,
      ['showOpenFilePicker', 'showDirectoryPicker', 'showSaveFilePicker']);
  const problems = [];
  const buttons = await shownButtons(second);
  if (buttons.folder || buttons.files) {
    problems.push('the page offers to open files or a folder where the browser has no file handles');
  }
  if (!buttons.upload) problems.push('the page offers no upload where the browser has no file handles');
  passed = say('upload.only_upload_offered_without_file_handles', problems) && passed;
  const cases = [
    ['p_to_output', [], (s) => { s.ips('patch.ips'); s.rom('tobu.gb'); }, 'p', 'patch.ips', 'tobu.gb',
      'out.gb'],
    ['c_in_place', [], (s) => s.badChecksum('libbet.gb', 'x.gb'), 'c', 'x.gb'],
    ['e_in_place', ['N', 'E', 'W', 'Enter'], (s) => s.rom('tobu.gb'), 'e', 'tobu.gb'],
  ];
  for (const entry of cases) {
    try {
      passed = (await uploadCase(context, second, entry)) && passed;
    } catch (error) {
      passed = say(`upload.${entry[0]}`, [`the case could not run: ${error.stack || error}`]) && false;
    }
  }
  await second.close();
  return passed;
}

module.exports = {stop, screenshots, upload};
