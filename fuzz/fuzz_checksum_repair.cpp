// Fuzz target: the checksum repair command (c) on the test machine's files.
//
// Input: one flag byte (bit 0: a copier header in front; bit 1: an output
// file is named; bit 2: it exists already; bit 3: the stored checksum is
// made right first; bit 4: the input is read-only), two bytes that give the
// file's size above the 820 bytes of the smallest image, one byte that
// seeds its content, then bytes laid over the image from ROM offset 0x0100
// on (the cartridge header). The logo is always planted.
//
// What must hold, for every input:
// - the run ends with exit code 0, except an image behind a copier header
//   that ends before its stored checksum (under 848 bytes): 100, with the
//   input unchanged and no output;
// - the screen shows the stored value and a computed value equal to an
//   independent sum over the image's bytes (the two stored bytes left
//   out), "Checksum Correct!" when they agree, else "Checksum Correctted!";
// - a right checksum writes nothing: the input keeps its content and no
//   output appears (an existing one keeps its content);
// - a wrong one leaves in the target (the output file, else the input) the
//   input with exactly the two checksum bytes changed, to the computed
//   value high byte first, so that its own sum agrees; with an output file
//   the input keeps its content;
// - nothing else is left beside the files, no work file on the work drive.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "app/entry.h"
#include "fuzz_support.h"
#include "platform/testing/test_machine.h"

namespace zobrix::fuzz {
namespace {

struct RepairInput {
  bool headered = false;
  bool named_output = false;
  bool output_exists = false;
  bool read_only = false;
  Bytes file;
};

RepairInput ParseInput(const std::uint8_t* data, std::size_t size) {
  RepairInput input;
  input.headered = (data[0] & 1) != 0;
  input.named_output = (data[0] & 2) != 0;
  input.output_exists = input.named_output && (data[0] & 4) != 0;
  input.read_only = (data[0] & 16) != 0;
  const std::size_t file_size =
      MinimumRomFileSize + (static_cast<std::size_t>(data[1]) << 8 | data[2]);
  input.file = PatternBytes(file_size, data[3]);
  const std::size_t shift = input.headered ? CopierHeaderSize : 0;
  for (std::size_t i = 4; i < size && shift + 0x100 + (i - 4) < file_size; ++i) {
    input.file[shift + 0x100 + (i - 4)] = data[i];
  }
  PlantLogo(input.file, shift + rom_offset::Logo);
  // Behind a copier header the logo at 0x0104 would make it a plain image.
  if (input.headered && HasLogoAt(input.file, rom_offset::Logo)) {
    input.file[rom_offset::Logo] ^= 0xFF;
  }
  const std::size_t stored = shift + rom_offset::GlobalChecksum;
  if ((data[0] & 8) != 0 && stored + 1 < input.file.size()) {
    const std::uint16_t sum = SumGlobalChecksum(input.file, shift);
    input.file[stored] = static_cast<std::uint8_t>(sum >> 8);
    input.file[stored + 1] = static_cast<std::uint8_t>(sum);
  }
  return input;
}

std::string Hex4(std::uint16_t value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

void CheckScreen(const TestMachine& machine, std::uint16_t stored, std::uint16_t computed) {
  Require(machine.TextAt(1, 10, 32) == "Stored     CheckSum Code: $" + Hex4(stored) + " ",
          "the stored value is shown wrong", machine.RowText(10));
  Require(machine.TextAt(1, 11, 32) == "Calculated CheckSum Code: $" + Hex4(computed) + " ",
          "the computed value differs from the independent sum", machine.RowText(11));
  const std::string closing = stored == computed ? "Checksum Correct!" : "Checksum Correctted!";
  Require(machine.TextAt(1, 13, static_cast<int>(closing.size())) == closing,
          "the closing message is wrong", machine.RowText(13));
}

// A wrong checksum: the target is the input with the two checksum bytes
// changed to the computed value, so that its own sum agrees.
void CheckRepairedTarget(const RepairInput& input, const Bytes& rom_after,
                         const std::optional<Bytes>& output_after, std::uint16_t computed) {
  if (input.named_output) {
    Require(output_after.has_value(), "no output file");
    Require(rom_after == input.file, "a repair into an output file changed the input");
  }
  const Bytes& target = input.named_output ? *output_after : rom_after;
  const std::size_t shift = input.headered ? CopierHeaderSize : 0;
  const std::size_t at = shift + rom_offset::GlobalChecksum;
  Require(target.size() == input.file.size(), "the repaired image has another size");
  for (std::size_t offset : DifferingOffsets(input.file, target)) {
    Require(offset == at || offset == at + 1, "a byte beyond the checksum changed",
            std::to_string(offset));
  }
  Require(target[at] == (computed >> 8) && target[at + 1] == (computed & 0xFF),
          "the written checksum is not the computed value");
  const std::uint16_t written = static_cast<std::uint16_t>(target[at] << 8 | target[at + 1]);
  Require(written == SumGlobalChecksum(target, shift), "the repaired image's sum disagrees");
}

}  // namespace
}  // namespace zobrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zobrix;
  using namespace zobrix::fuzz;
  static ScratchDirectory scratch;
  if (size < 4) return 0;
  scratch.Empty();

  const RepairInput input = ParseInput(data, size);
  const Bytes old_output = {'o', 'l', 'd'};
  const std::string rom_path = scratch.File("game.gb");
  const std::string output_path = scratch.File("out.gb");
  WriteBytes(rom_path, input.file);
  if (input.output_exists) WriteBytes(output_path, old_output);
  if (input.read_only) ::chmod(rom_path.c_str(), 0444);
  const std::vector<std::string> names_before = ListNames(scratch.path());

  std::vector<std::string> arguments = {"c", rom_path};
  if (input.named_output) arguments.push_back(output_path);
  TestMachine machine(arguments);
  const int exit_code = RunZobrix(machine);
  Require(HoldsOnlyRunLocks(machine.WorkDirectory()), "a work file was left on the work drive");

  const std::size_t shift = input.headered ? CopierHeaderSize : 0;
  const std::size_t at = shift + rom_offset::GlobalChecksum;
  const std::optional<Bytes> rom_after = ReadBytes(rom_path);
  const std::optional<Bytes> output_after = ReadBytes(output_path);
  if (at + 2 > input.file.size()) {
    Require(exit_code == 100, "an image without its checksum bytes did not end with 100",
            std::to_string(exit_code));
    Require(rom_after == input.file, "a failed repair changed the input");
    Require(ListNames(scratch.path()) == names_before, "a failed repair left a file");
    return 0;
  }
  Require(exit_code == 0, "the repair did not end with exit code 0",
          std::to_string(exit_code) + " " + machine.RuntimeErrorReport());

  const std::uint16_t stored = static_cast<std::uint16_t>(input.file[at] << 8 | input.file[at + 1]);
  const std::uint16_t computed = SumGlobalChecksum(input.file, shift);
  CheckScreen(machine, stored, computed);
  Require(rom_after.has_value(), "the input is gone");
  if (stored == computed) {
    Require(*rom_after == input.file, "a right checksum changed the input");
    Require(ListNames(scratch.path()) == names_before, "a right checksum created a file");
    if (input.output_exists) Require(output_after == old_output, "a right checksum wrote");
    return 0;
  }

  CheckRepairedTarget(input, *rom_after, output_after, computed);
  std::vector<std::string> names_expected = names_before;
  if (input.named_output && !input.output_exists) {
    names_expected.push_back("out.gb");
    std::sort(names_expected.begin(), names_expected.end());
  }
  Require(ListNames(scratch.path()) == names_expected, "files beside the image changed");
  return 0;
}
