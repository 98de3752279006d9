// Fuzz target: the add command (a) and then the remove command (r) on one
// file of the test machine.
//
// Input: a size byte (bits 0-2 pick one of the image sizes around the
// table's bounds, bit 7 adds 512 bytes), a signed byte moved onto that
// size, a flag byte (bits 0-1: the logo at 0x0104, at 0x0304, at both or
// nowhere; bit 2: the file is read-only), then a byte that seeds the
// content.
//
// What must hold, for every input:
// - both runs end with exit code 0 and no run-time error report;
// - add: a file that the rules classify as a plain image gains 512 bytes
//   in front, all zero but the first, which gives the size in 8 KiB units
//   by the table (4 below 64 KiB, 8, 16, 32, 64, and 0 from 1 MiB on), the
//   image unchanged behind them; any other file stays as it was;
// - remove: a file of one of the five headered sizes loses its first 512
//   bytes, whatever they hold; any other size stays as it was; so an image
//   of a standard size comes back byte for byte;
// - each run shows its success or refusal text, keeps the file's
//   permission bits, leaves nothing beside the file and no work file.
#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/entry.h"
#include "fuzz_support.h"
#include "platform/testing/test_machine.h"

namespace zobrix::fuzz {
namespace {

constexpr std::array<std::size_t, 8> SizesAroundBounds = {
    MinimumRomFileSize, 32768, 65536, 131072, 262144, 524288, 1048576, 1048576 + 65536};
constexpr std::array<std::size_t, 5> HeaderedFileSizes = {33280, 66048, 131584, 262656, 524800};

struct SizeBlocks {
  std::size_t below;
  std::uint8_t blocks;
};
// The size byte of the copier header by the image's size.
constexpr std::array<SizeBlocks, 5> SizeByteTable = {{
    {65536, 0x04},
    {131072, 0x08},
    {262144, 0x10},
    {524288, 0x20},
    {1048576, 0x40},
}};

std::uint8_t ExpectedSizeByte(std::size_t size) {
  for (const SizeBlocks& row : SizeByteTable) {
    if (size < row.below) return row.blocks;
  }
  return 0;
}

bool PageHolds(const TestMachine& machine, const std::string& text) {
  for (int row = 1; row <= PageRows; ++row) {
    if (machine.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  Require(::stat(path.c_str(), &st) == 0, "the file is gone", path);
  return st.st_mode;
}

// Runs one command on the file and checks what every run must leave.
Bytes RunOn(ScratchDirectory& scratch, const std::string& command, const std::string& path,
            const std::string& success, const std::string& refusal, bool expect_success) {
  const mode_t mode_before = ModeOf(path);
  TestMachine machine({command, path});
  const int exit_code = RunZobrix(machine);
  Require(exit_code == 0 && machine.RuntimeErrorReport().empty(), "a run did not end with 0",
          command + " " + std::to_string(exit_code) + " " + machine.RuntimeErrorReport());
  Require(HoldsOnlyRunLocks(machine.WorkDirectory()), "a work file was left on the work drive");
  Require(ListNames(scratch.path()) == std::vector<std::string>{"game.gb"},
          "files beside the image changed");
  Require(ModeOf(path) == mode_before, "the permission bits changed", command);
  Require(PageHolds(machine, expect_success ? success : refusal), "the closing text is missing",
          command + (expect_success ? ": " + success : ": " + refusal));
  const std::optional<Bytes> after = ReadBytes(path);
  Require(after.has_value(), "the file is gone");
  return *after;
}

}  // namespace
}  // namespace zobrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zobrix;
  using namespace zobrix::fuzz;
  static ScratchDirectory scratch;
  if (size < 4) return 0;
  scratch.Empty();

  const std::size_t base = SizesAroundBounds[data[0] & 7] + ((data[0] & 0x80) != 0 ? 512 : 0);
  const auto delta = static_cast<std::int8_t>(data[1]);
  const std::size_t file_size = std::max<std::size_t>(
      MinimumRomFileSize, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(base) + delta));
  Bytes file = PatternBytes(file_size, data[3]);
  if ((data[2] & 1) != 0) PlantLogo(file, rom_offset::Logo);
  if ((data[2] & 2) != 0) PlantLogo(file, rom_offset::Logo + CopierHeaderSize);
  const std::string path = scratch.File("game.gb");
  WriteBytes(path, file);
  if ((data[2] & 4) != 0) ::chmod(path.c_str(), 0444);

  const bool adds = KindByContent(file) == RomKind::Plain;
  const Bytes added = RunOn(scratch, "a", path, "Smart Card Header added successfully",
                            "Smart Card Header already exists", adds);
  Bytes expected_added = file;
  if (adds) {
    Bytes header(CopierHeaderSize, 0);
    header[0] = ExpectedSizeByte(file.size());
    expected_added.insert(expected_added.begin(), header.begin(), header.end());
  }
  Require(added == expected_added, "the add command's result is wrong");

  const bool removes = std::find(HeaderedFileSizes.begin(), HeaderedFileSizes.end(),
                                 added.size()) != HeaderedFileSizes.end();
  const Bytes removed = RunOn(scratch, "r", path, "Smart Card Header successfully removed",
                              "No Smart Card Header Found", removes);
  const Bytes expected_removed =
      removes ? Bytes(added.begin() + CopierHeaderSize, added.end()) : added;
  Require(removed == expected_removed, "the remove command's result is wrong");
  return 0;
}
