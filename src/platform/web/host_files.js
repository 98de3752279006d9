// The browser's side of the web host's files, bundled into zobrix.js
// (--pre-js, before host.js): files through the File System Access
// handles. The C++ side (host_calls.cpp) awaits these through Asyncify.
// Errors come back as negative DOS error numbers.
Module.zobrixFiles = (function () {
  const NotFound = -2, PathNotFound = -3, AccessDenied = -5, ReadFault = -100, WriteFault = -101;
  const open = new Map();
  let nextId = 1;
  let stopped = false;
  let listing = [];
  let listedHandles = new Map();
  const created = [];  // the files a run made in the private storage
  const never = new Promise(function () {});

  function rootOf(root) {
    return root === 1 ? Module.zobrixStorage : Module.zobrixFolder;
  }
  function errorCode(error, fallback) {
    if (!error) return fallback;
    if (error.name === 'NotFoundError') return NotFound;
    if (error.name === 'TypeMismatchError') return PathNotFound;
    if (error.name === 'NotAllowedError' || error.name === 'NoModificationAllowedError' ||
        error.name === 'InvalidModificationError' || error.name === 'SecurityError') {
      return AccessDenied;
    }
    return fallback;
  }
  function parts(path) {
    return path.split('/').filter(function (part) { return part !== '' && part !== '.'; });
  }
  // The folder that holds a path's last part, or a negative error.
  async function folderOf(root, path) {
    let folder = rootOf(root);
    if (!folder) return PathNotFound;
    const names = parts(path);
    names.pop();
    for (const name of names) {
      try {
        folder = await folder.getDirectoryHandle(name);
      } catch (error) {
        return PathNotFound;
      }
    }
    return folder;
  }
  async function folderItself(root, path) {
    const folder = await folderOf(root, path + '/x');
    return folder;
  }
  function lastName(path) {
    const names = parts(path);
    return names.length ? names[names.length - 1] : '';
  }
  async function mayWrite(handle) {
    if (!handle.queryPermission) return true;
    try {
      return (await handle.queryPermission({mode: 'readwrite'})) === 'granted';
    } catch (error) {
      return false;
    }
  }
  // A file's handle, or a negative error; create: make it if missing.
  async function fileHandle(root, path, create) {
    const folder = await folderOf(root, path);
    if (typeof folder === 'number') return folder;
    const name = lastName(path);
    if (name === '') return NotFound;
    try {
      return await folder.getFileHandle(name, {create: create});
    } catch (error) {
      if (error.name === 'TypeMismatchError') return AccessDenied;
      return errorCode(error, create ? AccessDenied : NotFound);
    }
  }
  function remember(entry) {
    const id = nextId++;
    open.set(id, entry);
    return id;
  }
  function growMirror(entry, size) {
    if (size <= entry.mirror.length) return;
    const grown = new Uint8Array(Math.max(size, entry.mirror.length * 2, 65536));
    grown.set(entry.mirror.subarray(0, entry.size));
    entry.mirror = grown;
  }

  return {
    // kind 0: read; 1: create for writing (read back from a copy kept
    // here); 2: replacement (written through the stream, put in place when
    // it closes). out (f64[3]): size, modified (ms), writable.
    openFile: async function (root, path, kind, out) {
      if (stopped) return never;
      const existed = kind !== 2 || typeof (await fileHandle(root, path, false)) !== 'number';
      const handle = await fileHandle(root, path, kind !== 0);
      if (typeof handle === 'number') return handle;
      let file;
      try {
        file = await handle.getFile();
      } catch (error) {
        return errorCode(error, NotFound);
      }
      const writable = await mayWrite(handle);
      const entry = {handle: handle, kind: kind, file: file, size: file.size, path: path};
      // A replacement of a file that was not there makes it now: it goes
      // again unless the replacement is committed.
      if (!existed) entry.made = {folder: await folderOf(root, path), name: lastName(path)};
      if (kind !== 0) {
        if (!writable) return AccessDenied;
        try {
          entry.stream = await handle.createWritable({keepExistingData: false});
        } catch (error) {
          return errorCode(error, AccessDenied);
        }
        entry.size = 0;
        if (kind === 1) {
          entry.mirror = new Uint8Array(0);
          if (root === 1) created.push({folder: await folderOf(root, path), name: lastName(path)});
        }
      }
      HEAPF64[out >> 3] = entry.size;
      HEAPF64[(out >> 3) + 1] = file.lastModified;
      HEAPF64[(out >> 3) + 2] = writable ? 1 : 0;
      return remember(entry);
    },
    // A file's size and first bytes in one call, without keeping it open:
    // the listing's look at each of many files. out (f64[1]): the size.
    readHead: async function (root, path, pointer, capacity, out) {
      if (stopped) return never;
      const listed = listedHandles.get(root + ':' + path);
      const handle = listed || (await fileHandle(root, path, false));
      if (typeof handle === 'number') return handle === AccessDenied ? NotFound : handle;
      let file;
      try {
        file = await handle.getFile();
      } catch (error) {
        return NotFound;
      }
      try {
        const bytes = new Uint8Array(await file.slice(0, capacity).arrayBuffer());
        if (stopped) return never;
        HEAPU8.set(bytes, pointer);
        HEAPF64[out >> 3] = file.size;
        return bytes.length;
      } catch (error) {
        return ReadFault;
      }
    },
    read: async function (id, position, pointer, count) {
      if (stopped) return never;
      const entry = open.get(id);
      if (!entry) return ReadFault;
      const end = Math.min(position + count, entry.size);
      if (end <= position) return 0;
      if (entry.mirror) {
        HEAPU8.set(entry.mirror.subarray(position, end), pointer);
        return end - position;
      }
      if (entry.kind !== 0) return ReadFault;
      try {
        const bytes = new Uint8Array(await entry.file.slice(position, end).arrayBuffer());
        if (stopped) return never;
        HEAPU8.set(bytes, pointer);
        return bytes.length;
      } catch (error) {
        return ReadFault;
      }
    },
    write: async function (id, position, pointer, count) {
      if (stopped) return never;
      const entry = open.get(id);
      if (!entry || !entry.stream) return AccessDenied;
      const bytes = HEAPU8.slice(pointer, pointer + count);
      try {
        await entry.stream.write({type: 'write', position: position, data: bytes});
      } catch (error) {
        return errorCode(error, WriteFault);
      }
      if (entry.mirror) {
        growMirror(entry, position + count);
        entry.mirror.set(bytes, position);
      }
      entry.size = Math.max(entry.size, position + count);
      return count;
    },
    size: function (id) {
      const entry = open.get(id);
      return entry ? entry.size : 0;
    },
    truncate: async function (id, size) {
      if (stopped) return never;
      const entry = open.get(id);
      if (!entry || !entry.stream) return AccessDenied;
      try {
        await entry.stream.truncate(size);
      } catch (error) {
        return errorCode(error, WriteFault);
      }
      if (entry.mirror) growMirror(entry, size);
      if (entry.mirror && size > entry.size) entry.mirror.fill(0, entry.size, size);
      entry.size = size;
      return 0;
    },
    // commit 1: the stream closes (the file takes the new content in one
    // step); 0: a replacement's content is discarded.
    close: async function (id, commit) {
      if (stopped) return never;
      const entry = open.get(id);
      open.delete(id);
      if (!entry || !entry.stream) return 0;
      try {
        if (commit || entry.kind === 1) {
          await entry.stream.close();
        } else {
          await discard(entry);
        }
      } catch (error) {
        return errorCode(error, WriteFault);
      }
      if (stopped) return never;
      return 0;
    },
    // out (f64[4]): kind (1 file, 2 folder), size, modified (ms), writable.
    stat: async function (root, path, out) {
      if (stopped) return never;
      let handle;
      if (parts(path).length === 0) {
        handle = rootOf(root);
        if (!handle) return PathNotFound;
      } else {
        const folder = await folderOf(root, path);
        if (typeof folder === 'number') return folder;
        handle = await entryOf(folder, lastName(path));
        if (!handle) return NotFound;
      }
      await describe(handle, out);
      return 0;
    },
    remove: async function (root, path) {
      if (stopped) return never;
      const folder = await folderOf(root, path);
      if (typeof folder === 'number') return folder;
      try {
        await releaseStreams(folder, lastName(path));
        await folder.removeEntry(lastName(path));
        return 0;
      } catch (error) {
        return errorCode(error, AccessDenied);
      }
    },
    // Reads a folder's names and kinds (and, with details, sizes and
    // stamps, from the files' metadata alone: no content is read).
    list: async function (root, path, details) {
      if (stopped) return never;
      const folder = await folderItself(root, path);
      if (typeof folder === 'number') return folder;
      const entries = [];
      try {
        for await (const handle of folder.values()) {
          const entry = {name: handle.name, handle: handle, info: null};
          if (details) {
            entry.info = new Float64Array(4);
            await describeInto(handle, entry.info);
          }
          entries.push(entry);
        }
      } catch (error) {
        return PathNotFound;
      }
      if (stopped) return never;
      listing = entries;
      // The listing's handles, for the look at each file that follows.
      listedHandles = new Map();
      const prefix = root + ':' + parts(path).join('/');
      for (const entry of entries) {
        if (entry.handle.kind === 'file') {
          listedHandles.set(prefix + (prefix.endsWith(':') ? '' : '/') + entry.name, entry.handle);
        }
      }
      return entries.length;
    },
    listedName: function (index) {
      return listing[index].name;
    },
    listedKind: function (index) {
      return listing[index].handle.kind === 'directory' ? 2 : 1;
    },
    listedInfo: function (index, out) {
      HEAPF64.set(listing[index].info || new Float64Array(4), out >> 3);
    },
    // As SIGINT: every open stream aborted (the files as they were), the
    // work files removed; no file operation of the run goes on.
    stopFiles: async function () {
      if (stopped) return;
      stopped = true;
      for (const entry of open.values()) {
        if (entry.stream) await discard(entry);
      }
      open.clear();
      for (const made of created) {
        if (typeof made.folder === 'number') continue;
        try {
          await made.folder.removeEntry(made.name);
        } catch (error) {
          // Not there (the run deleted it).
        }
      }
    },
  };

  // A replacement's content goes, and the file it made if there was none.
  async function discard(entry) {
    try {
      await entry.stream.abort();
    } catch (error) {
      // Already closed or failed: nothing of it stays.
    }
    if (!entry.made) return;
    try {
      await entry.made.folder.removeEntry(entry.made.name);
    } catch (error) {
      // Gone already.
    }
  }
  // A file is removed while the run still has it open, as POSIX allows:
  // its stream closes (the browser removes no file it writes), what was
  // written stays readable from the copy kept here.
  async function releaseStreams(folder, name) {
    let handle;
    try {
      handle = await folder.getFileHandle(name);
    } catch (error) {
      return;
    }
    for (const entry of open.values()) {
      if (!entry.stream || !(await entry.handle.isSameEntry(handle))) continue;
      try {
        await entry.stream.close();
      } catch (error) {
        // Closed already.
      }
      entry.stream = null;
    }
  }
  async function entryOf(folder, name) {
    if (name === '') return null;
    try {
      return await folder.getFileHandle(name);
    } catch (error) {
      try {
        return await folder.getDirectoryHandle(name);
      } catch (error2) {
        return null;
      }
    }
  }
  async function describeInto(handle, info) {
    info[0] = handle.kind === 'directory' ? 2 : 1;
    info[1] = 0;
    info[2] = 0;
    info[3] = 1;
    if (handle.kind !== 'directory') {
      try {
        const file = await handle.getFile();
        info[1] = file.size;
        info[2] = file.lastModified;
      } catch (error) {
        info[0] = 0;
      }
    }
    info[3] = (await mayWrite(handle)) ? 1 : 0;
  }
  async function describe(handle, out) {
    const info = new Float64Array(4);
    await describeInto(handle, info);
    HEAPF64.set(info, out >> 3);
  }
})();
