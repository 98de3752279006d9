// The page around ZOBRIX: the screen, the command line, the files the user
// opens, and window.zobrix, which the page's buttons and its tests both use.
'use strict';

(function () {
  const Columns = 80;
  const Rows = 25;
  const StopExitCode = 130;  // as a run ended by SIGINT
  const StopReport = 'Stopped: the run was ended by Stop or Ctrl+C; its files are as they were.';
  const UploadFolderName = 'uploads';
  const OutputFolderName = 'outputs';

  // Code page 437 as Unicode, byte by byte (00h, 20h and FFh blank).
  const Cp437 = Array.from(
    ' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼' +
    ' !"#$%&\'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_' +
    '`abcdefghijklmnopqrstuvwxyz{|}~⌂' +
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»' +
    '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
    'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ');

  // Keys as a terminal sends them; the program decodes them with the DOS key
  // table the other hosts use.
  const KeyBytes = {
    Enter: '\r', Escape: '\x1b', Backspace: '\x7f', Tab: '\t',
    ArrowUp: '\x1b[A', ArrowDown: '\x1b[B', ArrowRight: '\x1b[C', ArrowLeft: '\x1b[D',
    Home: '\x1b[H', End: '\x1b[F', Insert: '\x1b[2~', Delete: '\x1b[3~',
    PageUp: '\x1b[5~', PageDown: '\x1b[6~',
    F1: '\x1bOP', F2: '\x1bOQ', F3: '\x1bOR', F4: '\x1bOS', F5: '\x1b[15~', F6: '\x1b[17~',
    F7: '\x1b[18~', F8: '\x1b[19~', F9: '\x1b[20~', F10: '\x1b[21~',
  };

  const elements = {};
  for (const id of ['screen', 'command', 'command-line', 'run', 'stop', 'exit-code', 'report',
                    'folder-name', 'open-folder', 'open-files', 'upload', 'upload-label',
                    'clear-storage', 'downloads']) {
    elements[id] = document.getElementById(id);
  }

  const state = {
    storage: null,       // the origin private file system's root: drive C:
    folder: null,        // the current directory of the next runs
    folderInStorage: false,
    compiled: null,      // the WebAssembly module, compiled once
    run: null,           // the run going on: {host, stop}
    cells: blankCells(),
    cursor: {row: 1, column: 1, visible: false},
    drawPending: false,
    keyWaiters: [],
    uploading: Promise.resolve(null),  // the last upload: its folder and names
  };

  function blankCells() {
    const cells = new Uint8Array(2 * Columns * Rows);
    for (let i = 0; i < Columns * Rows; ++i) cells.set([0x20, 0x07], 2 * i);
    return cells;
  }

  // The program's words as a shell would split them: "..." groups words.
  function splitWords(line) {
    const words = [];
    let word = null;
    let quoted = false;
    for (const c of line) {
      if (c === '"') {
        quoted = !quoted;
        word = word === null ? '' : word;
      } else if (!quoted && /\s/.test(c)) {
        if (word !== null) words.push(word);
        word = null;
      } else {
        word = (word === null ? '' : word) + c;
      }
    }
    if (word !== null) words.push(word);
    return words;
  }

  // The page's cells drawn once a frame, however often the program changes
  // them.
  function receiveCells(bytes, row, column, visible) {
    state.cells = bytes;  // character and attribute bytes, cell by cell
    state.cursor = {row: row, column: column, visible: visible};
    if (state.drawPending) return;
    state.drawPending = true;
    requestAnimationFrame(drawScreen);
  }

  function drawScreen() {
    state.drawPending = false;
    const rows = document.createDocumentFragment();
    for (let row = 0; row < Rows; ++row) {
      const line = document.createElement('span');
      line.className = 'row';
      let run = null;
      let runClass = '';
      for (let column = 0; column < Columns; ++column) {
        const byte = state.cells[2 * (row * Columns + column)];
        const attribute = state.cells[2 * (row * Columns + column) + 1];
        const atCursor = state.cursor.visible && row + 1 === state.cursor.row &&
                         column + 1 === state.cursor.column;
        const cellClass = 'c' + (attribute & 0x0f) + ' b' + ((attribute >> 4) & 0x07) +
                          (atCursor ? ' cursor' : '');
        if (run === null || cellClass !== runClass || atCursor) {
          run = document.createElement('span');
          run.className = cellClass;
          runClass = atCursor ? '' : cellClass;
          line.appendChild(run);
        }
        run.textContent += Cp437[byte];
      }
      line.appendChild(document.createTextNode('\n'));
      rows.appendChild(line);
    }
    elements.screen.replaceChildren(rows);
  }

  function noteWaiting(waiting) {
    if (!waiting) return;
    const waiters = state.keyWaiters;
    state.keyWaiters = [];
    for (const resolve of waiters) resolve();
  }

  function waitingForKey() {
    if (state.run && state.run.host.waitingForKey()) return Promise.resolve();
    return new Promise(function (resolve) { state.keyWaiters.push(resolve); });
  }

  async function compiledModule() {
    if (!state.compiled) {
      const response = await fetch('zobrix.wasm');
      state.compiled = await WebAssembly.compile(await response.arrayBuffer());
    }
    return state.compiled;
  }

  // Every file of the folder with its size and stamp, to find what a run
  // created or changed.
  async function folderSnapshot(folder) {
    const snapshot = new Map();
    for await (const handle of folder.values()) {
      if (handle.kind !== 'file') continue;
      const file = await handle.getFile();
      snapshot.set(handle.name, file.size + ':' + file.lastModified);
    }
    return snapshot;
  }

  // The folder whose new and changed files the page offers: the current
  // one where it lies in the private storage, or where new files of files
  // opened one by one go.
  async function downloadFolder() {
    if (state.folderInStorage) return state.folder;
    if (state.folder && state.folder.madeUp) return storageFolder(OutputFolderName);
    return null;
  }

  async function offerDownloads(folder, before) {
    if (!folder) return;
    const after = await folderSnapshot(folder);
    for (const [name, stamp] of after) {
      if (before.get(name) === stamp) continue;
      const file = await (await folder.getFileHandle(name)).getFile();
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = URL.createObjectURL(file);
      link.download = name;
      link.textContent = 'Download ' + name;
      item.appendChild(link);
      elements.downloads.appendChild(item);
    }
  }

  // One run: a fresh instance of the compiled module, main called with the
  // words; its promise gives {exitCode, report}.
  async function run(commandLine) {
    if (state.run) throw new Error('a run is going on');
    const words = splitWords(commandLine || '');
    const reportLines = [];
    let stopped;
    const stopPromise = new Promise(function (resolve) { stopped = resolve; });
    state.run = {host: {waitingForKey: function () { return false; }}, stop: null};
    setRunning(true);
    try {
      return await runInstance(words, reportLines, stopped, stopPromise);
    } finally {
      state.run = null;
      setRunning(false);
    }
  }

  async function runInstance(words, reportLines, stopped, stopPromise) {
    const offered = await downloadFolder();
    const before = offered ? await folderSnapshot(offered) : null;
    const compiled = await compiledModule();
    const instance = await ZobrixModule({
      noInitialRun: true,
      zobrixFolder: state.folder,
      zobrixStorage: state.storage,
      zobrixDraw: receiveCells,
      zobrixWaiting: noteWaiting,
      print: function () {},
      printErr: function (line) { reportLines.push(line); },
      instantiateWasm: function (imports, receive) {
        WebAssembly.instantiate(compiled, imports).then(function (made) { receive(made, compiled); });
        return {};
      },
    });
    state.run.host = instance.zobrixHost;
    state.run.stop = async function () {
      await instance.zobrixHost.stop();
      stopped({exitCode: StopExitCode, report: StopReport});
    };
    const argv = instance._malloc(4 * (words.length + 2));
    ['zobrix'].concat(words).forEach(function (word, i) {
      instance.HEAP32[(argv >> 2) + i] = instance.allocateUTF8(word);
    });
    instance.HEAP32[(argv >> 2) + words.length + 1] = 0;
    const ended = instance.ccall('main', 'number', ['number', 'number'], [words.length + 1, argv],
                                 {async: true})
        .then(function (code) { return {exitCode: code, report: reportLines.join('\n')}; },
              function (error) { return {exitCode: 70, report: String(error)}; });
    const result = await Promise.race([ended, stopPromise]);
    state.run = null;
    showOutcome(result);
    await offerDownloads(offered, before);
    return result;
  }

  async function stop() {
    if (state.run && state.run.stop) await state.run.stop();
  }

  function setRunning(running) {
    elements.stop.disabled = !running;
    elements.run.disabled = running;
  }

  function showOutcome(result) {
    elements['exit-code'].textContent = 'Exit code ' + result.exitCode;
    elements.report.textContent = result.report;
  }

  function bytesOfKey(event) {
    if (event.ctrlKey && !event.altKey && event.key.length === 1) {
      const code = event.key.toUpperCase().charCodeAt(0);
      if (code >= 0x40 && code <= 0x5f) return new Uint8Array([code - 0x40]);
    }
    if (event.ctrlKey && event.key === 'Backspace') return new Uint8Array([0x08]);
    if (KeyBytes[event.key]) return new TextEncoder().encode(KeyBytes[event.key]);
    if (event.key.length >= 1 && [...event.key].length === 1 && !event.ctrlKey && !event.metaKey) {
      return new TextEncoder().encode(event.key);
    }
    return null;
  }

  function onScreenKey(event) {
    if (event.ctrlKey && (event.key === 'c' || event.key === 'C') &&
        !String(window.getSelection())) {
      event.preventDefault();
      stop();
      return;
    }
    const bytes = bytesOfKey(event);
    if (!bytes) return;
    event.preventDefault();
    if (state.run && state.run.host.pressKey) state.run.host.pressKey(bytes);
  }

  async function useFolder(handle) {
    state.folder = handle;
    state.folderInStorage = false;
    // A folder the page made up (files opened one by one) is no handle of
    // the storage's.
    if (state.storage && typeof FileSystemHandle !== 'undefined' &&
        handle instanceof FileSystemHandle) {
      for await (const entry of state.storage.values()) {
        if (entry.kind === 'directory' && (await entry.isSameEntry(handle))) {
          state.folderInStorage = true;
        }
      }
    }
    elements['folder-name'].textContent = 'Folder: ' + (handle.name || '(private storage)');
  }

  async function storageFolder(name) {
    return state.storage.getDirectoryHandle(name, {create: true});
  }

  // Files picked one by one, as a folder of their own: a new file the run
  // writes lands in the private storage and is offered for download.
  function pickedFilesFolder(handles) {
    const byName = new Map(handles.map(function (handle) { return [handle.name, handle]; }));
    return {
      kind: 'directory',
      name: 'opened files',
      madeUp: true,
      values: async function* () { for (const handle of byName.values()) yield handle; },
      getFileHandle: async function (name, options) {
        if (byName.has(name)) return byName.get(name);
        if (!options || !options.create) throw new DOMException(name, 'NotFoundError');
        const made = await (await storageFolder(OutputFolderName)).getFileHandle(name, {create: true});
        byName.set(name, made);
        return made;
      },
      getDirectoryHandle: async function (name) { throw new DOMException(name, 'NotFoundError'); },
      removeEntry: async function (name) {
        if (!byName.has(name)) throw new DOMException(name, 'NotFoundError');
        throw new DOMException(name, 'NotAllowedError');
      },
      isSameEntry: async function (other) { return other === this; },
    };
  }

  async function openFolder() {
    const handle = await window.showDirectoryPicker({mode: 'readwrite'});
    await useFolder(handle);
  }

  async function openFiles() {
    const handles = await window.showOpenFilePicker({multiple: true});
    for (const handle of handles) {
      if (handle.requestPermission) await handle.requestPermission({mode: 'readwrite'});
    }
    await useFolder(pickedFilesFolder(handles));
  }

  async function uploadFiles(files) {
    const folder = await storageFolder(UploadFolderName);
    for (const file of files) {
      const writable = await (await folder.getFileHandle(file.name, {create: true})).createWritable();
      await writable.write(file);
      await writable.close();
    }
    await useFolder(folder);
    return {folder: folder.name, names: files.map(function (file) { return file.name; })};
  }

  // The Upload button and zobrix.upload alike: the promise of the upload
  // is kept, so that its end can be awaited by whoever started it.
  function upload(files) {
    state.uploading = uploadFiles(Array.from(files));
    return state.uploading;
  }

  async function clearStorage() {
    if (state.run) throw new Error('a run is going on: its work file is in the storage');
    const names = [];
    for await (const entry of state.storage.values()) names.push(entry.name);
    for (const name of names) await state.storage.removeEntry(name, {recursive: true});
    elements.downloads.replaceChildren();
    await useFolder(await storageFolder(UploadFolderName));
  }

  function reportFailure(error) {
    if (error && error.name === 'AbortError') return;  // the picker was closed
    elements.report.textContent = String(error);
  }

  function wireControls() {
    elements.screen.addEventListener('keydown', onScreenKey);
    elements.command.addEventListener('submit', function (event) {
      event.preventDefault();
      if (state.run) return;
      elements.downloads.replaceChildren();
      run(elements['command-line'].value).catch(reportFailure);
      elements.screen.focus();
    });
    elements.stop.addEventListener('click', function () { stop(); });
    // Upload and download where the browser gives no file handles.
    elements['upload-label'].hidden = Boolean(window.showOpenFilePicker);
    if (window.showDirectoryPicker) {
      elements['open-folder'].hidden = false;
      elements['open-folder'].addEventListener('click', function () { openFolder().catch(reportFailure); });
    }
    if (window.showOpenFilePicker) {
      elements['open-files'].hidden = false;
      elements['open-files'].addEventListener('click', function () { openFiles().catch(reportFailure); });
    }
    elements.upload.addEventListener('change', function () {
      upload(elements.upload.files).catch(reportFailure);
      elements.upload.value = '';  // the same files can be chosen again
    });
    elements['clear-storage'].addEventListener('click', function () { clearStorage().catch(reportFailure); });
  }

  // True once the service worker is active (its install has cached the
  // site's files: the page then loads offline), false where it cannot be.
  async function keepForOffline() {
    if (!('serviceWorker' in navigator)) return false;
    try {
      await navigator.serviceWorker.register('service-worker.js');
      return Boolean((await navigator.serviceWorker.ready).active);
    } catch (error) {
      return false;
    }
  }

  async function start() {
    wireControls();
    window.zobrix.offline = keepForOffline();
    state.storage = await navigator.storage.getDirectory();
    await useFolder(await storageFolder(UploadFolderName));
    await run('');
  }

  window.zobrix = {
    useFolder: useFolder,
    run: run,
    waitingForKey: waitingForKey,
    screen: function () {
      const cells = [];
      for (let i = 0; i < Columns * Rows; ++i) cells.push([state.cells[2 * i], state.cells[2 * i + 1]]);
      return {cells: cells, cursor: Object.assign({}, state.cursor)};
    },
    stop: stop,
    clearStorage: clearStorage,
    upload: upload,
    uploaded: function () { return state.uploading; },
  };
  window.zobrix.ready = start();
})();
