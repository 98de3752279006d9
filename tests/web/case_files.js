// The files a case starts with, made in a folder on disk: the same setup
// words as the cross-host cases (tests/cross_host/harness.sh).
'use strict';

const fs = require('fs');
const path = require('path');

function makeSetup(dataDir, folder) {
  const place = (name) => {
    const file = path.join(folder, name);
    fs.mkdirSync(path.dirname(file), {recursive: true});
    return file;
  };
  const imageSource = (name) => {
    const made = path.join(folder, name);
    return fs.existsSync(made) ? made : path.join(dataDir, 'roms', name);
  };
  const readOnly = [];
  return {
    folder,
    readOnly,
    rom: (name, as = name) => fs.copyFileSync(path.join(dataDir, 'roms', name), place(as)),
    ips: (name, as = name) => fs.copyFileSync(path.join(dataDir, 'ips', name), place(as)),
    // A plain image behind a 512-byte copier header whose first bytes are not zero.
    headered: (name, as) => {
      const head = Buffer.alloc(512);
      Buffer.from([0x04, 0, 0, 0, 0, 0, 0, 0, 0xaa, 0xbb, 0x02]).copy(head);
      fs.writeFileSync(place(as), Buffer.concat([head, fs.readFileSync(imageSource(name))]));
    },
    textFile: (name) => fs.writeFileSync(place(name), 'This is not a Game Boy image.\r\n'),
    bytes: (name, text) => fs.writeFileSync(place(name), Buffer.from(text, 'latin1')),
    // A copy of an image with its global checksum spoiled (the last byte changed).
    badChecksum: (name, as) => {
      const bytes = fs.readFileSync(path.join(dataDir, 'roms', name));
      bytes[bytes.length - 1] = (bytes[bytes.length - 1] + 1) % 256;
      fs.writeFileSync(place(as), bytes);
    },
    // An image grown to size bytes: the real one, then bytes that vary.
    large: (name, as, size) => {
      const bytes = Buffer.alloc(size);
      const image = fs.readFileSync(path.join(dataDir, 'roms', name));
      for (let i = image.length; i < size; i++) bytes[i] = (i * 7 + (i >> 11)) & 0xff;
      image.copy(bytes);
      fs.writeFileSync(place(as), bytes);
    },
    mkdir: (name) => fs.mkdirSync(path.join(folder, name), {recursive: true}),
    readOnlyFile: (name) => {
      fs.chmodSync(path.join(folder, name), 0o444);
      readOnly.push(name);
    },
  };
}

// Every file and folder below folder: [{path, kind, bytes}] sorted by path.
function snapshotFolder(folder) {
  const entries = [];
  const walk = (relative) => {
    for (const name of fs.readdirSync(path.join(folder, relative)).sort()) {
      const entryPath = relative ? `${relative}/${name}` : name;
      const full = path.join(folder, entryPath);
      if (fs.statSync(full).isDirectory()) {
        entries.push({path: entryPath, kind: 'directory'});
        walk(entryPath);
      } else {
        entries.push({path: entryPath, kind: 'file', bytes: fs.readFileSync(full)});
      }
    }
  };
  walk('');
  return entries.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
}

// The modes go along: a read-only input stays read-only in the copy.
function copyFolder(from, to) {
  fs.cpSync(from, to, {recursive: true, preserveTimestamps: true});
}

function removeFolder(folder) {
  if (!fs.existsSync(folder)) return;
  const allowWrite = (dir) => {
    fs.chmodSync(dir, 0o755);
    for (const name of fs.readdirSync(dir)) {
      const full = path.join(dir, name);
      if (fs.lstatSync(full).isDirectory()) allowWrite(full);
      else fs.chmodSync(full, 0o644);
    }
  };
  allowWrite(folder);
  fs.rmSync(folder, {recursive: true, force: true});
}

module.exports = {makeSetup, snapshotFolder, copyFolder, removeFolder};
