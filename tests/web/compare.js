// What a browser run left against the Linux reference's: the exit code,
// the report line, every cell, the cursor, every file byte for byte.
'use strict';

const crypto = require('crypto');

// The report line without the host's own words for the failure (and a
// work file's host path), which differ between hosts; the number, its
// meaning and the DOS path are the program's.
function reportCore(line) {
  const match = /^(zobrix: run-time error \d+ \([^)]*\)(?: on (?:(?! \().)*?)?)(?: \([^)]*\))?(?:: .*)?$/
      .exec(line);
  return match ? match[1] : line;
}

function cellText([byte, attribute]) {
  return `${byte.toString(16).padStart(2, '0')}/${attribute.toString(16).padStart(2, '0')}`;
}

function compareScreens(expected, actual, problems) {
  if (!Array.isArray(actual.cells) || actual.cells.length !== 2000) {
    problems.push(`the screen has ${actual.cells && actual.cells.length} cells, not 2000`);
    return;
  }
  const differing = [];
  for (let i = 0; i < 2000; i++) {
    const [byte, attribute] = actual.cells[i];
    if (byte !== expected.cells[i][0] || attribute !== expected.cells[i][1]) differing.push(i);
  }
  if (differing.length > 0) {
    const shown = differing.slice(0, 6).map((i) => `row ${Math.floor(i / 80) + 1} column ${i % 80 + 1}: ` +
        `${cellText(expected.cells[i])} on Linux, ${cellText(actual.cells[i])} in the page`);
    problems.push(`${differing.length} cells differ (byte/attribute): ${shown.join('; ')}`);
  }
  const want = expected.cursor;
  const got = actual.cursor || {};
  if (want.row !== got.row || want.column !== got.column || want.visible !== got.visible) {
    problems.push(`cursor ${JSON.stringify(got)} in the page, ${JSON.stringify(want)} on Linux`);
  }
}

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

function firstDifference(expected, actual, where) {
  const length = Math.min(expected.length, actual.length);
  for (let i = 0; i < length; i++) {
    if (expected[i] !== actual[i]) {
      return `first at byte ${i}: ${expected[i]} ${where}, ${actual[i]} in the page`;
    }
  }
  return `${expected.length} bytes ${where}, ${actual.length} in the page`;
}

// expected: snapshotFolder entries (bytes as Buffers); actual: the page's
// (sha256, bytes as base64 when small). where: whose the expected files are.
function compareFiles(expected, actual, problems, where = 'on Linux') {
  const listed = (entries) => entries.map((e) => `${e.path} (${e.kind})`).join(', ');
  if (listed(expected) !== listed(actual)) {
    problems.push(`the folder holds ${listed(actual) || 'nothing'} in the page, ` +
        `${listed(expected) || 'nothing'} ${where}`);
  }
  for (const want of expected) {
    const got = actual.find((entry) => entry.path === want.path);
    if (!got || want.kind !== 'file' || got.kind !== 'file') continue;
    if (got.size === want.bytes.length && got.sha256 === sha256(want.bytes)) continue;
    const detail = got.bytes !== null ?
      firstDifference(want.bytes, Buffer.from(got.bytes, 'base64'), where) :
      `${want.bytes.length} bytes ${where}, ${got.size} in the page`;
    problems.push(`file ${want.path} differs: ${detail}`);
  }
}

// The problems of a browser run against the reference; none when the same.
function compareRun(reference, expectedFiles, run, actualFiles) {
  const problems = run.keysProblem ? [run.keysProblem] : [];
  if (run.exitCode !== reference.exitCode) {
    problems.push(`exit code ${run.exitCode} in the page, ${reference.exitCode} on Linux`);
  }
  if (reportCore(run.report || '') !== reportCore(reference.report)) {
    problems.push(`report '${run.report}' in the page, '${reference.report}' on Linux`);
  }
  compareScreens(reference, run.screen, problems);
  compareFiles(expectedFiles, actualFiles, problems);
  return problems;
}

// A run that could not write a file without write permission: error 5 on
// that file, every file as it was.
function compareDeniedWrite(file, inputFiles, run, actualFiles) {
  const problems = run.keysProblem ? [run.keysProblem] : [];
  const expected = `zobrix: run-time error 5 (access denied) on ${file}`;
  if (run.exitCode !== 5 || reportCore(run.report || '') !== expected) {
    problems.push(`exit code ${run.exitCode} and report '${run.report}' in the page, ` +
        `not exit code 5 and '${expected}'`);
  }
  compareFiles(inputFiles, actualFiles, problems, 'before the run');
  return problems;
}

module.exports = {compareRun, compareDeniedWrite, compareFiles, reportCore, sha256};
