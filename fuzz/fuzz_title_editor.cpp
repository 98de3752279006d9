// Fuzz target: the rename command (e) with an arbitrary key script, on the
// test machine's files.
//
// Input: one flag byte (bit 0: a copier header in front; bit 1: the header
// checksum is made right first; bit 2: Enter follows the script), one
// byte that seeds the image, the 17 bytes at ROM offsets 0x0134 to 0x0144,
// then the keys: a zero byte and the next byte are one extended key with
// that scan code, every other byte is a plain key. Once the script is used
// up every wait gets Esc.
//
// What must hold, for every input:
// - the run ends with exit code 0 and no run-time error report;
// - Esc (or no Enter) leaves the image byte for byte as it was and shows
//   "Renaming process aborted";
// - Enter leaves the image with the 16 title bytes that a plain model of
//   the editor's key rules gives (15 when byte 0x0143 holds the Color flag
//   80h or C0h, which stays) and every other byte as it was; the one
//   exception: a header checksum at 0x014D that was right before may take
//   the value recomputed over the new title, and nothing else;
// - the closing display shows the new title and "ROM title renamed";
// - nothing is left beside the image, no work file on the work drive.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/entry.h"
#include "fuzz_support.h"
#include "platform/testing/test_machine.h"

namespace zobrix::fuzz {
namespace {

// The editor's title buffer: cells 1 to 17 (index 0 unused).
using TitleCells = std::array<std::uint8_t, 18>;

struct EditOutcome {
  bool accepted = false;
  TitleCells cells{};
  int last = 16;  // the last title cell
};

// Cell 16 is the Color flag, no title, when it holds 80h or C0h.
int LastTitleCell(const TitleCells& cells) {
  return cells[16] == 0x80 || cells[16] == 0xC0 ? 15 : 16;
}

void ApplyExtendedKey(TitleCells& cells, int& cursor, std::uint8_t scan_code) {
  const int last = LastTitleCell(cells);
  if (scan_code == scan::Left) {
    cursor = std::max(cursor - 1, 1);
  } else if (scan_code == scan::Right) {
    cursor = std::min(cursor + 1, last + 1);
  } else if (scan_code == scan::Delete) {
    for (int cell = cursor; cell <= last - 1; ++cell) cells[cell] = cells[cell + 1];
    if (cursor <= last) cells[last] = ' ';
  }
}

void BlankTitle(TitleCells& cells, int last) {
  for (int cell = 1; cell <= last; ++cell) cells[cell] = ' ';
}

// The key rules of the title editor, written down one by one.
EditOutcome ModelEdit(TitleCells cells, const std::vector<Key>& script) {
  const int last = LastTitleCell(cells);
  int cursor = 1;
  bool fresh = true;
  for (const Key& key : script) {
    if (key.extended) {
      ApplyExtendedKey(cells, cursor, key.code);
    } else if (key.code == keys::Enter) {
      return {true, cells, last};
    } else if (key.code == keys::Escape) {
      return {false, cells, last};
    } else if (key.code == keys::Backspace) {
      if (cursor > 1) cells[--cursor] = ' ';
    } else if (key.code >= 0x20 && key.code <= 0x7E) {
      if (fresh) BlankTitle(cells, last);
      if (cursor <= last) cells[cursor++] = key.code;
    } else if (key.code == keys::CtrlBackspace) {
      BlankTitle(cells, last);
      cursor = 1;
    }
    fresh = false;
  }
  return {false, cells, last};  // the script ran out: Esc
}

std::vector<Key> ParseScript(const std::uint8_t* data, std::size_t size, bool enter_at_end) {
  std::vector<Key> script;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && i + 1 < size) {
      script.push_back(Key{true, data[++i]});
    } else if (data[i] != 0) {
      script.push_back(Key{false, data[i]});
    }
  }
  if (enter_at_end) script.push_back(Key{false, keys::Enter});
  return script;
}

void CheckAcceptedImage(const Bytes& before, const Bytes& after, const TitleCells& cells,
                        std::size_t shift) {
  Bytes expected = before;
  for (int cell = 1; cell <= 16; ++cell) {
    expected[shift + rom_offset::Title + static_cast<std::size_t>(cell) - 1] = cells[cell];
  }
  Require(after.size() == expected.size(), "the renamed image has another size");
  const std::size_t header_checksum = shift + rom_offset::HeaderChecksum;
  const bool was_right = before[header_checksum] == SumHeaderChecksum(before, shift);
  for (std::size_t offset : DifferingOffsets(expected, after)) {
    const bool recomputed = offset == header_checksum && was_right &&
                            after[offset] == SumHeaderChecksum(expected, shift);
    Require(recomputed, "a byte the title edit must not touch changed", std::to_string(offset));
  }
}

}  // namespace
}  // namespace zobrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zobrix;
  using namespace zobrix::fuzz;
  static ScratchDirectory scratch;
  constexpr std::size_t Fixed = 2 + 17;
  if (size < Fixed) return 0;
  scratch.Empty();

  const bool headered = (data[0] & 1) != 0;
  const std::size_t shift = headered ? CopierHeaderSize : 0;
  Bytes image = PatternBytes(shift + 2048, data[1]);
  PlantLogo(image, shift + rom_offset::Logo);
  if (headered && HasLogoAt(image, rom_offset::Logo)) image[rom_offset::Logo] ^= 0xFF;
  TitleCells cells{};
  for (int cell = 1; cell <= 17; ++cell) {
    cells[cell] = data[1 + cell];
    image[shift + rom_offset::Title + static_cast<std::size_t>(cell) - 1] = data[1 + cell];
  }
  if ((data[0] & 2) != 0) {
    image[shift + rom_offset::HeaderChecksum] = SumHeaderChecksum(image, shift);
  }
  const std::vector<Key> script = ParseScript(data + Fixed, size - Fixed, (data[0] & 4) != 0);

  const std::string path = scratch.File("game.gb");
  WriteBytes(path, image);
  TestMachine machine({"e", path});
  for (const Key& key : script) machine.PushKey(key);
  const int exit_code = RunZobrix(machine);
  Require(exit_code == 0 && machine.RuntimeErrorReport().empty(),
          "the rename did not end with exit code 0",
          std::to_string(exit_code) + " " + machine.RuntimeErrorReport());
  Require(HoldsOnlyRunLocks(machine.WorkDirectory()), "a work file was left on the work drive");
  Require(ListNames(scratch.path()) == std::vector<std::string>{"game.gb"},
          "files beside the image changed");

  const EditOutcome outcome = ModelEdit(cells, script);
  const std::optional<Bytes> after = ReadBytes(path);
  Require(after.has_value(), "the image is gone");
  if (!outcome.accepted) {
    Require(*after == image, "an aborted edit changed the image");
    Require(machine.TextAt(1, 13, 24) == "Renaming process aborted", "no abort message");
    return 0;
  }
  CheckAcceptedImage(image, *after, outcome.cells, shift);
  Require(machine.TextAt(5, 9, 17) == "ROM title renamed", "no closing message");
  // A Color flag shows as a blank.
  std::string shown(outcome.cells.begin() + 1, outcome.cells.begin() + 1 + outcome.last);
  shown.resize(16, ' ');
  Require(machine.TextAt(3, 10, 16) == shown, "the closing display shows another title");
  return 0;
}
