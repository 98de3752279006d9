// The listing of a folder of many images reads each image's head alone:
// every byte the page's host reads from a file is counted (the Blob
// methods that read, on the file and on each slice of it), and no image
// gives more than the header's end behind a copier header. The listing
// itself is the Linux build's, byte for byte.
'use strict';

const fs = require('fs');
const path = require('path');

const {compareRun} = require('./compare');
const session = require('./page_session');

const ImageCount = 200;
// The cartridge header ends at 0x14F, 0x34F behind a 512-byte copier header.
const HeadBytes = 0x350;
const SmallestImage = 16 << 10;

// Images of up to 128 KiB from tests/data, ImageCount copies in all.
function manyImages(dataDir) {
  const roms = path.join(dataDir, 'roms');
  const sources = fs.readdirSync(roms).sort()
      .filter((name) => fs.statSync(path.join(roms, name)).size <= 128 << 10);
  return (s) => {
    s.mkdir('many');
    for (let i = 0; i < ImageCount; i++) {
      const source = sources[i % sources.length];
      s.rom(source, `many/img${String(i).padStart(3, '0')}${path.extname(source)}`);
    }
  };
}

// Counts, by file name, the bytes read from every Blob from now on.
async function countReads(page) {
  await page.evaluate(() => {
    const origin = new WeakMap();
    const reads = {};
    const nameOf = (blob) => origin.get(blob) || (blob instanceof File ? blob.name : '(a blob)');
    const count = (blob) => { reads[nameOf(blob)] = (reads[nameOf(blob)] || 0) + blob.size; };
    const slice = Blob.prototype.slice;
    Blob.prototype.slice = function (...args) {
      const part = slice.apply(this, args);
      origin.set(part, nameOf(this));
      return part;
    };
    for (const method of ['arrayBuffer', 'text', 'stream', 'bytes']) {
      const original = Blob.prototype[method];
      if (!original) continue;
      Blob.prototype[method] = function (...args) {
        count(this);
        return original.apply(this, args);
      };
    }
    for (const method of ['readAsArrayBuffer', 'readAsText', 'readAsBinaryString', 'readAsDataURL']) {
      const original = FileReader.prototype[method];
      FileReader.prototype[method] = function (blob, ...args) {
        count(blob);
        return original.call(this, blob, ...args);
      };
    }
    window.zobrixTestReads = reads;
  });
}

async function listingReads(context) {
  const name = 'listing_reads.many_images_sorted_by_title';
  const folders = context.prepareCase(context.options, name, manyImages(context.options.data));
  const words = ['l', 'many'];
  const reference = context.runReference(context.options.reference, folders.linux, ['T'], words);
  const expectedFiles = context.snapshotFolder(folders.linux);
  const inputs = context.snapshotFolder(folders.input);
  const page = await session.openPage(context.browser, context.url);
  await session.putCaseFolder(page, name, inputs, []);
  await countReads(page);
  const run = await session.runCommand(page, words, ['T']);
  const reads = await page.evaluate(() => window.zobrixTestReads);
  const problems = compareRun(reference, expectedFiles, run, await session.readCaseFolder(page, name));
  let total = 0;
  for (const entry of inputs) {
    if (entry.kind !== 'file') continue;
    const fileName = path.basename(entry.path);
    const read = reads[fileName] || 0;
    total += read;
    if (entry.bytes.length < SmallestImage) throw new Error(`${entry.path} is no image`);
    if (read === 0) problems.push(`${entry.path}: not read at all`);
    if (read > HeadBytes) problems.push(`${entry.path}: ${read} of its ${entry.bytes.length} bytes read`);
  }
  const whole = inputs.reduce((sum, entry) => sum + (entry.bytes ? entry.bytes.length : 0), 0);
  console.log(`  ${total} bytes read of the ${ImageCount} images' ${whole}`);
  problems.push(...page.zobrixProblems.splice(0));
  await session.removeCaseFolder(page, name);
  await page.close();
  return session.say(name, problems.slice(0, 20));
}

module.exports = {listing_reads: listingReads};
