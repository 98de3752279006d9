// Fuzz target: the IPS command (p) on the test machine's files.
//
// Input: one flag byte (bit 0: an output file is named; bit 1: it exists
// already; bit 2: the ROM is read-only), two bytes that give the ROM's size
// above the 820 bytes of the smallest image, one byte that seeds its
// content, then the patch file. The ROM always carries the logo.
//
// What must hold, for every input:
// - the run ends with exit code 0 and no run-time error report;
// - a patch that the plain reference apply refuses, or whose truncation
//   size cuts into the cartridge header (below 0150h), changes nothing: the
//   ROM (content and permission bits) and an existing output file stay as
//   they were, and no output file appears;
// - an accepted patch leaves exactly the reference image in the target
//   (the output file, else the ROM); with an output file the ROM stays as
//   it was;
// - nothing else is left beside the files (no temporary file), and the
//   work drive holds no work file once the run has ended.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

#include "app/entry.h"
#include "fuzz_support.h"
#include "platform/testing/test_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zobrix;
  using namespace zobrix::fuzz;
  static ScratchDirectory scratch;
  if (size < 4) return 0;
  scratch.Empty();

  const bool named_output = (data[0] & 1) != 0;
  const bool output_exists = named_output && (data[0] & 2) != 0;
  const bool rom_read_only = (data[0] & 4) != 0;
  const std::size_t rom_size =
      MinimumRomFileSize + (static_cast<std::size_t>(data[1]) << 8 | data[2]);
  Bytes rom = PatternBytes(rom_size, data[3]);
  PlantLogo(rom, rom_offset::Logo);
  const Bytes patch(data + 4, data + size);
  const Bytes old_output = {'o', 'l', 'd'};

  const std::string patch_path = scratch.File("fix.ips");
  const std::string rom_path = scratch.File("game.gb");
  const std::string output_path = scratch.File("out.gb");
  WriteBytes(patch_path, patch);
  WriteBytes(rom_path, rom);
  if (output_exists) WriteBytes(output_path, old_output);
  if (rom_read_only) ::chmod(rom_path.c_str(), 0444);
  const std::vector<std::string> names_before = ListNames(scratch.path());
  struct stat rom_stat_before {};
  ::stat(rom_path.c_str(), &rom_stat_before);

  std::vector<std::string> arguments = {"p", patch_path, rom_path};
  if (named_output) arguments.push_back(output_path);
  TestMachine machine(arguments);
  const int exit_code = RunZobrix(machine);
  Require(exit_code == 0, "the IPS command did not end with exit code 0",
          std::to_string(exit_code) + " " + machine.RuntimeErrorReport());
  Require(HoldsOnlyRunLocks(machine.WorkDirectory()), "a work file was left on the work drive");

  ReferenceOutcome reference = ApplyReferenceIps(patch, rom);
  // What is left of an image cut inside its header is no image at all.
  if (reference.truncation && *reference.truncation < 0x0150) reference.accepted = false;
  std::vector<std::string> names_expected = names_before;
  if (reference.accepted && named_output && !output_exists) {
    names_expected.push_back("out.gb");
    std::sort(names_expected.begin(), names_expected.end());
  }
  Require(ListNames(scratch.path()) == names_expected, "files beside the ROM changed");

  const std::optional<Bytes> rom_after = ReadBytes(rom_path);
  const std::optional<Bytes> output_after = ReadBytes(output_path);
  if (!reference.accepted) {
    Require(rom_after == rom, "a refused patch changed the ROM");
    struct stat rom_stat_after {};
    ::stat(rom_path.c_str(), &rom_stat_after);
    Require(rom_stat_after.st_mode == rom_stat_before.st_mode,
            "a refused patch changed the ROM's permission bits");
    if (output_exists) Require(output_after == old_output, "a refused patch changed the output");
    return 0;
  }
  if (named_output) {
    Require(rom_after == rom, "patching into an output file changed the ROM");
    Require(output_after == reference.image, "the output differs from the reference image");
  } else {
    Require(rom_after == reference.image, "the ROM differs from the reference image");
  }
  return 0;
}
