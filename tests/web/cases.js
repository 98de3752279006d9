// The browser cases, in groups (each group is one ctest test). A case: a
// name, the keys typed on the screen (the browser's key names), the setup
// of its folder (the words of case_files.js) and the command line's words.
// The groups follow tests/cross_host/cases.sh where the browser can reach
// the same case; a browser's keys never end, so the cases of ended input
// are left out.
'use strict';

const fs = require('fs');
const path = require('path');

function realRoms(dataDir) {
  return fs.readdirSync(path.join(dataDir, 'roms')).sort();
}

const letters = (text) => [...text];

function usageAndHelp() {
  const cases = [
    ['usage.no_arguments', [], () => {}],
    ['usage.empty_command', [], () => {}, ''],
  ];
  for (const word of ['INFO', 'ii', 'x', '/x']) {
    cases.push([`usage.unknown_command_${word.replace('/', 'slash')}`, [], () => {}, word]);
  }
  const switchName = (word) => {
    let name = word.replace(/\//g, 'slash_').replace(/-/g, 'dash_').replace(/\?/g, 'question');
    if (/[A-Z]/.test(name)) name = `${name.toLowerCase()}_upper`;
    return name;
  };
  for (const word of ['?', '/?', '-?', 'help', '/Help', '-HELP', 'h', '/H', '-h']) {
    cases.push([`help.index_${switchName(word)}`, [], () => {}, word]);
  }
  for (const word of ['?', '/?', '-?', 'HELP', '/help', '-Help', 'H', '/h', '-H']) {
    cases.push([`help.i.switch_${switchName(word)}`, [], () => {}, 'i', word]);
  }
  for (const command of ['i', 'r', 'a', 'p', 'e', 'l']) {
    cases.push([`help.${command}.switch`, [], () => {}, command, '?']);
  }
  cases.push(
      ['help.i.empty', [], () => {}, 'i'],
      ['help.r.empty', [], () => {}, 'r'],
      ['help.a.empty', [], () => {}, 'A'],
      ['help.e.empty', [], () => {}, 'e'],
      ['help.p.empty', [], () => {}, 'p'],
      ['help.p.rom_missing', [], (s) => s.ips('patch.ips'), 'p', 'patch.ips'],
      ['help.p.switch_third', [], (s) => s.ips('patch.ips'), 'p', 'patch.ips', '/h'],
      ['help.c.switch', [], () => {}, 'c', '-Help'],
      ['help.l.upper_case_command', [], () => {}, 'L', '/HELP'],
      ['help.not_a_switch', [], (s) => s.rom('libbet.gb'), 'i', 'HELP?']);
  return cases;
}

function information(dataDir) {
  const cases = realRoms(dataDir).map((image) => [
    `i.${image.replace(/[.-]/g, '_')}`, [], (s) => s.rom(image), 'i', image]);
  cases.push(
      ['i.behind_copier_header', [], (s) => s.headered('tobu.gb', 'tobu.smc'), 'i', 'tobu.smc'],
      ['i.upper_case_command', [], (s) => s.rom('libbet.gb'), 'I', 'libbet.gb']);
  return cases;
}

function errorScreens() {
  const cases = ['i', 'r', 'a', 'c', 'e'].map((command) => [
    `not_found.${command}`, [], () => {}, command, 'missing.gb']);
  const text = (s) => s.textFile('notes.gb');
  const oneRom = (s) => { s.mkdir('roms'); s.rom('libbet.gb', 'roms/libbet.gb'); };
  cases.push(
      ['not_found.c_without_name', [], () => {}, 'c'],
      ['not_found.p_patch', [], (s) => s.rom('libbet.gb'), 'p', 'missing.ips', 'libbet.gb'],
      ['not_found.p_rom', [], (s) => s.ips('patch.ips'), 'p', 'patch.ips', 'missing.gb'],
      ['not_found.folder_as_file', [], (s) => s.mkdir('dir.gb'), 'i', 'dir.gb'],
      ['not_a_rom.i', [], text, 'i', 'notes.gb'],
      ['not_a_rom.a', [], text, 'a', 'notes.gb'],
      ['not_a_rom.c', [], text, 'c', 'notes.gb'],
      ['not_a_rom.e', [], text, 'e', 'notes.gb'],
      ['not_a_rom.p_target', [], (s) => { s.ips('patch.ips'); s.ips('src.bin'); },
        'p', 'patch.ips', 'src.bin'],
      ['not_a_rom.p_headered_target', [],
        (s) => { s.ips('patch.ips'); s.headered('libbet.gb', 'x.smc'); }, 'p', 'patch.ips', 'x.smc'],
      ['not_an_ips_patch.p', [], (s) => { s.rom('libbet.gb'); s.textFile('fix.ips'); },
        'p', 'fix.ips', 'libbet.gb'],
      ['no_copier_header.r', [], (s) => s.rom('libbet.gb'), 'r', 'libbet.gb'],
      ['copier_header_exists.a', [], (s) => s.headered('libbet.gb', 'x.smc'), 'a', 'x.smc'],
      ['listing.empty_folder', [], (s) => s.mkdir('empty'), 'l', 'empty'],
      ['listing.missing_folder', [], () => {}, 'l', 'missing'],
      ['listing.aborted_by_esc', ['x', 'Escape'], oneRom, 'l', 'roms'],
      ['listing.no_rom_among_files', ['T'], (s) => { s.mkdir('docs'); s.textFile('docs/a.txt'); },
        'l', 'docs'],
      ['rename.aborted_by_esc', [...letters('NEW'), 'Escape'], (s) => s.rom('libbet.gb'),
        'e', 'libbet.gb'],
      ['run_time_error.c_output_folder_missing', [], (s) => s.badChecksum('libbet.gb', 'x.gb'),
        'c', 'x.gb', 'no/y.gb'],
      ['run_time_error.p_output_folder_missing', [],
        (s) => { s.ips('patch.ips'); s.rom('libbet.gb'); }, 'p', 'patch.ips', 'libbet.gb', 'no/y.gb']);
  return cases;
}

// A folder of every real image, one behind a copier header, a text file and a folder.
function listingFolder(dataDir, folder) {
  return (s) => {
    s.mkdir(`${folder}/sub`);
    for (const image of realRoms(dataDir)) s.rom(image, `${folder}/${image}`);
    s.headered('tobu.gb', `${folder}/tobu.smc`);
    s.textFile(`${folder}/readme.txt`);
  };
}

function listing(dataDir) {
  const roms = listingFolder(dataDir, 'roms');
  const cases = ['F', 'T', 'L', 'M', 'f', 't', 'l', 'm'].map((key) => [
    `listing.sorted_by_${key}`, [key], roms, 'l', 'roms']);
  cases.push(
      ['listing.ignored_keys_first', ['q', 'ArrowUp', 'F1', '1', 'T'], roms, 'l', 'roms'],
      ['listing.replaces_old_listing', ['M'], (s) => { roms(s); s.textFile('ZOBLIST.DOC'); },
        'l', 'roms'],
      ['listing.current_folder', ['T'], listingFolder(dataDir, '.'), 'l']);
  return cases;
}

function rewrites() {
  const cases = [];
  for (const image of ['libbet.gb', 'tobu.gb', 'rom_8Mb.gb', 'Rebound.gbc']) {
    const tag = image.replace('.', '_');
    cases.push([`r.${tag}`, [], (s) => s.headered(image, 'x.smc'), 'r', 'x.smc']);
    cases.push([`a.${tag}`, [], (s) => s.rom(image), 'a', image]);
  }
  for (const image of ['libbet.gb', 'tobu.gb', 'ucity.gbc']) {
    const tag = image.replace('.', '_');
    cases.push([`c.repair_${tag}`, [], (s) => s.badChecksum(image, 'x.gb'), 'c', 'x.gb']);
    cases.push([`c.correct_${tag}`, [], (s) => s.rom(image), 'c', image]);
  }
  cases.push(
      ['c.repair_to_output', [], (s) => s.badChecksum('tobu.gb', 'x.gb'), 'c', 'x.gb', 'fixed.gb'],
      ['c.correct_to_output', [], (s) => s.rom('tobu.gb'), 'c', 'tobu.gb', 'fixed.gb'],
      ['c.over_existing_output', [], (s) => { s.badChecksum('tobu.gb', 'x.gb'); s.rom('libbet.gb'); },
        'c', 'x.gb', 'libbet.gb'],
      ['c.behind_copier_header', [],
        (s) => { s.badChecksum('libbet.gb', 'x.gb'); s.headered('x.gb', 'x.smc'); }, 'c', 'x.smc'],
      ['r.any_content_of_headered_size', [], (s) => s.bytes('x.bin', 'zobrix\n'.repeat(5547).slice(0, 33280)),
        'r', 'x.bin']);
  return cases;
}

function patch() {
  const cases = [];
  for (const name of ['all_record_types.ips', 'eof_test.ips', 'patch.ips']) {
    const tag = name.replace('.ips', '');
    cases.push([`p.${tag}_in_place`, [], (s) => { s.ips(name); s.rom('libbet.gb'); },
      'p', name, 'libbet.gb']);
    cases.push([`p.${tag}_to_output`, [], (s) => { s.ips(name); s.rom('tobu.gb'); },
      'p', name, 'tobu.gb', 'out.gb']);
  }
  cases.push(
      ['p.over_existing_output', [], (s) => { s.ips('patch.ips'); s.rom('tobu.gb'); s.rom('libbet.gb'); },
        'p', 'patch.ips', 'tobu.gb', 'libbet.gb'],
      ['p.empty_patch', [], (s) => { s.bytes('e.ips', 'PATCHEOF'); s.rom('libbet.gb'); },
        'p', 'e.ips', 'libbet.gb'],
      ['p.short_patch', [], (s) => { s.bytes('e.ips', 'PAT'); s.rom('libbet.gb'); },
        'p', 'e.ips', 'libbet.gb']);
  return cases;
}

// The title editor driven by key events on the screen.
function editor() {
  const tobu = (s) => s.rom('tobu.gb');
  return [
    ['e.new_title', [...letters('NEW TITLE'), 'Enter'], (s) => s.rom('libbet.gb'), 'e', 'libbet.gb'],
    ['e.enter_keeps_title', ['Enter'], tobu, 'e', 'tobu.gb'],
    ['e.editing_keys', [...letters('ABCD'), 'Backspace', 'ArrowLeft', 'ArrowLeft', 'Delete', 'X',
      'Home', 'End', 'Z', 'Enter'], tobu, 'e', 'tobu.gb'],
    ['e.cursor_keys_at_the_ends', ['ArrowRight', 'ArrowRight', 'ArrowLeft', 'Q', 'ArrowLeft',
      'ArrowLeft', 'ArrowLeft', 'Delete', 'Backspace', 'Enter'], tobu, 'e', 'tobu.gb'],
    ['e.fresh_title_then_delete', ['Delete', 'Delete', 'ArrowRight', 'Backspace', 'W', 'Enter'],
      tobu, 'e', 'tobu.gb'],
    ['e.sixteen_characters', [...letters('0123456789ABCDEFGH'), 'Enter'], (s) => s.rom('ucity.gbc'),
      'e', 'ucity.gbc'],
    ['e.behind_copier_header', [...letters('HEADERED'), 'Enter'],
      (s) => s.headered('libbet.gb', 'x.smc'), 'e', 'x.smc'],
    ['e.esc_after_edits', [...letters('ZZ'), 'ArrowLeft', 'Delete', 'Escape'], tobu, 'e', 'tobu.gb'],
  ];
}

// Files the user opened without write permission: every run that would
// write one ends on run-time error 5 with the file as it was. Where the
// Linux build may write the file (a read-only attribute that r, a and c
// keep over their commit), the page has no such choice: the case then
// names the file whose write fails, and only the ending and the files are
// compared.
const deniedWrite = (entry, name) => Object.assign(entry, {deniedWrite: name});

function readOnly() {
  return [
    ['read_only.e', [...letters('AB'), 'Enter'], (s) => { s.rom('tobu.gb'); s.readOnlyFile('tobu.gb'); },
      'e', 'tobu.gb'],
    ['read_only.c_output', [],
      (s) => { s.badChecksum('libbet.gb', 'x.gb'); s.rom('tobu.gb', 'y.gb'); s.readOnlyFile('y.gb'); },
      'c', 'x.gb', 'y.gb'],
    deniedWrite(['read_only.c_input', [],
      (s) => { s.badChecksum('libbet.gb', 'x.gb'); s.readOnlyFile('x.gb'); }, 'c', 'x.gb'], 'x.gb'),
    deniedWrite(['read_only.r', [],
      (s) => { s.headered('libbet.gb', 'x.smc'); s.readOnlyFile('x.smc'); }, 'r', 'x.smc'], 'x.smc'),
    deniedWrite(['read_only.p', [],
      (s) => { s.ips('patch.ips'); s.rom('libbet.gb'); s.readOnlyFile('libbet.gb'); },
      'p', 'patch.ips', 'libbet.gb'], 'libbet.gb'),
  ];
}

// Names beyond ASCII, in the folder and on the command line, as the
// browser gives them (UTF-8 in the program's words).
function unicodeNames() {
  const cases = [];
  for (const [tag, name] of [['latin', 'café.gb'], ['japanese', 'ポケット.gb']]) {
    cases.push(
        [`names.${tag}.i`, [], (s) => s.rom('tobu.gb', name), 'i', name],
        [`names.${tag}.r`, [], (s) => s.headered('libbet.gb', name), 'r', name],
        [`names.${tag}.a`, [], (s) => s.rom('libbet.gb', name), 'a', name],
        [`names.${tag}.c`, [], (s) => s.badChecksum('libbet.gb', name), 'c', name],
        [`names.${tag}.c_to_output`, [], (s) => s.badChecksum('libbet.gb', 'x.gb'), 'c', 'x.gb', name],
        [`names.${tag}.e`, [...letters('ETE'), 'Enter'], (s) => s.rom('libbet.gb', name), 'e', name],
        [`names.${tag}.p`, [], (s) => { s.ips('patch.ips'); s.rom('libbet.gb', name); },
          'p', 'patch.ips', name],
        [`names.${tag}.p_to_output`, [], (s) => { s.ips('patch.ips'); s.rom('libbet.gb'); },
          'p', 'patch.ips', 'libbet.gb', name],
        [`names.${tag}.listing`, ['F'], (s) => { s.mkdir('roms'); s.rom('libbet.gb', `roms/${name}`); },
          'l', 'roms'],
        [`names.${tag}.not_found`, [], () => {}, 'i', name]);
  }
  return cases;
}

function caseGroups(dataDir) {
  return {
    usage_and_help: usageAndHelp(),
    information: information(dataDir),
    error_screens: errorScreens(),
    listing: listing(dataDir),
    rewrites: rewrites(),
    patch: patch(),
    editor: editor(),
    read_only: readOnly(),
    unicode_names: unicodeNames(),
  };
}

module.exports = {caseGroups};
