# The case groups that both hosts can reach; sourced by cross_host.sh. Each case: a name, the
# keys on standard input, the folder's setup, and the command line (see run_case).
# shellcheck shell=bash

real_roms() { (cd "$data_dir/roms" && ls); }

# A help switch as a case name: /? is slash_question, -H is dash_h_upper.
switch_name() {
  local name=${1//\//slash_}
  name=${name//-/dash_}
  name=${name//\?/question}
  [[ $name =~ [A-Z] ]] && name="${name,,}_upper"
  echo "$name"
}

cases_usage_and_help() {
  run_case usage.no_arguments '' ''
  run_case usage.empty_command '' '' ''
  local word
  for word in INFO ii x /x; do
    run_case "usage.unknown_command_${word//\//slash}" '' '' "$word"
  done
  for word in '?' '/?' '-?' help /Help -HELP h /H -h; do
    run_case "help.index_$(switch_name "$word")" '' '' "$word"
  done
  for word in '?' '/?' '-?' HELP /help -Help H /h -H; do
    run_case "help.i.switch_$(switch_name "$word")" '' '' i "$word"
  done
  local command
  for command in i r a p e l; do
    run_case "help.$command.switch" '' '' "$command" '?'
  done
  run_case help.i.empty '' '' i
  run_case help.r.empty '' '' r
  run_case help.a.empty '' '' A
  run_case help.e.empty '' '' e
  run_case help.p.empty '' '' p
  run_case help.p.rom_missing '' 'ips patch.ips' p patch.ips
  run_case help.p.switch_third '' 'ips patch.ips' p patch.ips /h
  run_case help.c.switch '' '' c -Help
  run_case help.l.upper_case_command '' '' L /HELP
  run_case help.not_a_switch '' 'rom libbet.gb' i 'HELP?'
}

cases_information() {
  local image
  for image in $(real_roms); do
    run_case "i.${image//[.-]/_}" '' "rom $image" i "$image"
  done
  run_case i.behind_copier_header '' 'headered tobu.gb tobu.smc' i tobu.smc
  run_case i.upper_case_command '' 'rom libbet.gb' I libbet.gb
}

cases_error_screens() {
  local command
  for command in i r a c e; do
    run_case "not_found.$command" '' '' "$command" missing.gb
  done
  run_case not_found.c_without_name '' '' c
  run_case not_found.p_patch '' 'rom libbet.gb' p missing.ips libbet.gb
  run_case not_found.p_rom '' 'ips patch.ips' p patch.ips missing.gb
  run_case not_found.folder_as_file '' 'mkdir dir.gb' i dir.gb
  run_case not_a_rom.i '' 'text_file notes.gb' i notes.gb
  run_case not_a_rom.a '' 'text_file notes.gb' a notes.gb
  run_case not_a_rom.c '' 'text_file notes.gb' c notes.gb
  run_case not_a_rom.e '' 'text_file notes.gb' e notes.gb
  run_case not_a_rom.p_target '' 'ips patch.ips; ips src.bin' p patch.ips src.bin
  run_case not_a_rom.p_headered_target '' 'ips patch.ips; headered libbet.gb x.smc' p patch.ips x.smc
  run_case not_an_ips_patch.p '' 'rom libbet.gb; text_file fix.ips' p fix.ips libbet.gb
  run_case no_copier_header.r '' 'rom libbet.gb' r libbet.gb
  run_case copier_header_exists.a '' 'headered libbet.gb x.smc' a x.smc
  run_case listing.empty_folder '' 'mkdir empty' l empty
  run_case listing.missing_folder '' '' l missing
  run_case listing.aborted_by_esc 'x\e' 'mkdir roms; rom libbet.gb roms/libbet.gb' l roms
  run_case listing.input_ended '' 'mkdir roms; rom libbet.gb roms/libbet.gb' l roms
  run_case listing.no_rom_among_files 'T' 'mkdir docs; text_file docs/a.txt' l docs
  run_case rename.aborted_by_esc 'NEW\e' 'rom libbet.gb' e libbet.gb
  run_case run_time_error.c_output_folder_missing '' 'bad_checksum libbet.gb x.gb' c x.gb no/y.gb
  run_case run_time_error.p_output_folder_missing '' 'ips patch.ips; rom libbet.gb' \
    p patch.ips libbet.gb no/y.gb
}

# Read-only files: r and a keep the attribute, e and c's read-only output end on error 5, a
# read-only listing file cannot be created anew.
cases_read_only() {
  run_case read_only.r 'x' 'headered libbet.gb x.smc; read_only x.smc' r x.smc
  run_case read_only.a 'x' 'rom libbet.gb; read_only libbet.gb' a libbet.gb
  run_case read_only.e 'AB\r' 'rom tobu.gb; read_only tobu.gb' e tobu.gb
  run_case read_only.c_input '' 'bad_checksum libbet.gb x.gb; read_only x.gb' c x.gb
  run_case read_only.c_output '' 'bad_checksum libbet.gb x.gb; rom tobu.gb y.gb; read_only y.gb' \
    c x.gb y.gb
  run_case read_only.listing 'F' 'mkdir roms; rom libbet.gb roms/a.gb; text_file ZOBLIST.DOC
    read_only ZOBLIST.DOC' l roms
}

# A folder of every real image, one behind a copier header, a text file and a folder.
listing_folder() {
  mkdir -p "$1/sub"
  local image
  for image in $(real_roms); do rom "$image" "$1/$image"; done
  headered tobu.gb "$1/tobu.smc"
  text_file "$1/readme.txt"
}

cases_listing() {
  local key
  for key in F T L M f t l m; do
    run_case "listing.sorted_by_$key" "$key" 'listing_folder roms' l roms
  done
  run_case listing.ignored_keys_first 'q\e[A\e[11~1T' 'listing_folder roms' l roms
  run_case listing.replaces_old_listing 'M' 'listing_folder roms; text_file ZOBLIST.DOC' l roms
  run_case listing.current_folder 'T' 'listing_folder .' l
}

cases_rewrites() {
  local image
  for image in libbet.gb tobu.gb rom_8Mb.gb Rebound.gbc; do
    run_case "r.${image//./_}" '' "headered $image x.smc" r x.smc
    run_case "a.${image//./_}" '' "rom $image" a "$image"
  done
  # More keys than a pipe holds, none of which a reads: the run ends as it does without them, and
  # the exit code is the program's on both builds, not that of the keys' writer.
  run_case a.keys_never_read "$(printf '%070000d' 0)" 'rom libbet.gb' a libbet.gb
  local results="$work_root/results/a.keys_never_read"
  expect_that "a.keys_never_read: exit code 0 on both builds" \
    test "$(cat "$results/linux/exit_code" "$results/other/exit_code")" = "$(printf '0\n0')"
  run_case r.any_content_of_headered_size '' 'head -c 33280 <(yes zobrix) >x.bin' r x.bin
  run_case r.headered_odd_size '' 'headered libbet.gb x.smc; printf 1 >>x.smc' r x.smc
  for image in libbet.gb tobu.gb ucity.gbc; do
    run_case "c.repair_${image//./_}" '' "bad_checksum $image x.gb" c x.gb
    run_case "c.correct_${image//./_}" '' "rom $image" c "$image"
  done
  run_case c.repair_to_output '' 'bad_checksum tobu.gb x.gb' c x.gb fixed.gb
  run_case c.correct_to_output '' 'rom tobu.gb' c tobu.gb fixed.gb
  run_case c.behind_copier_header '' 'bad_checksum libbet.gb x.gb; headered x.gb x.smc' c x.smc
  run_case e.new_title 'NEW TITLE\r' 'rom libbet.gb' e libbet.gb
  run_case e.enter_keeps_title '\r' 'rom tobu.gb' e tobu.gb
  run_case e.editing_keys 'ABCD\b\e[D\e[D\e[3~X\eOH\e[FZ\r' 'rom tobu.gb' e tobu.gb
  run_case e.sixteen_characters '0123456789ABCDEFGH\r' 'rom ucity.gbc' e ucity.gbc
  run_case e.behind_copier_header 'HEADERED\r' 'headered libbet.gb x.smc' e x.smc
  run_case e.input_ended_at_editor 'AB' 'rom libbet.gb' e libbet.gb
}

cases_patch() {
  local patch
  for patch in all_record_types.ips eof_test.ips patch.ips; do
    run_case "p.${patch%.ips}_in_place" '' "ips $patch; rom libbet.gb" p "$patch" libbet.gb
    run_case "p.${patch%.ips}_to_output" '' "ips $patch; rom tobu.gb" p "$patch" tobu.gb out.gb
  done
  run_case p.over_existing_output '' 'ips patch.ips; rom tobu.gb; rom libbet.gb' \
    p patch.ips tobu.gb libbet.gb
  run_case p.empty_patch '' 'printf PATCHEOF >e.ips; rom libbet.gb' p e.ips libbet.gb
  run_case p.short_patch '' 'printf PAT >e.ips; rom libbet.gb' p e.ips libbet.gb
}

# Names beyond ASCII, as UTF-8 on the command line and in the folder.
cases_unicode_names() {
  local name
  for name in 'café.gb' 'ポケット.gb'; do
    local tag=latin
    [ "$name" = 'café.gb' ] || tag=japanese
    run_case "names.$tag.i" '' "rom tobu.gb '$name'" i "$name"
    run_case "names.$tag.r" '' "headered libbet.gb '$name'" r "$name"
    run_case "names.$tag.a" '' "rom libbet.gb '$name'" a "$name"
    run_case "names.$tag.c" '' "bad_checksum libbet.gb '$name'" c "$name"
    run_case "names.$tag.c_to_output" '' "bad_checksum libbet.gb x.gb" c x.gb "$name"
    run_case "names.$tag.e" 'ÉTÉ\r' "rom libbet.gb '$name'" e "$name"
    run_case "names.$tag.p" '' "ips patch.ips; rom libbet.gb '$name'" p patch.ips "$name"
    run_case "names.$tag.p_to_output" '' "ips patch.ips; rom libbet.gb" p patch.ips libbet.gb "$name"
    run_case "names.$tag.listing" 'F' "mkdir roms; rom libbet.gb 'roms/$name'" l roms
    run_case "names.$tag.not_found" '' '' i "$name"
  done
}
