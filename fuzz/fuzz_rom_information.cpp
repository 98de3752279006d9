// Fuzz target: ClassifyRom and the information command (i) on arbitrary
// files with arbitrary names, run whole on the test machine.
//
// Input: one mode byte (bit 0: plant the logo at 0x0104, bit 1: at 0x0304,
// growing the file as needed; bit 2: the next byte is the length of a file
// name taken from the input), the name, then the file's content.
//
// What must hold, for every input:
// - ClassifyRom gives what the rules give: ZOBLIST.DOC (any case, as the
//   part of the name after its last backslash) and files under 820 bytes
//   are no ROM; else the logo at 0x0104 makes a plain
//   image, at 0x0304 one behind a copier header, and nothing else a ROM;
// - the run ends with exit code 0, except an image behind a copier header
//   that ends inside the header fields (under 848 bytes): the disk read
//   error 100 with its report;
// - the file keeps its content and nothing is added beside it;
// - the screen shows the not-a-ROM line or the form with the header text
//   that the kind gives, and the name upper-cased;
// - the page reaches a pipe and a terminal only as glyphs, whatever bytes
//   the title and the name hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/entry.h"
#include "fuzz_support.h"
#include "page_checks.h"
#include "platform/testing/test_machine.h"
#include "text/text_helpers.h"

namespace zobrix::fuzz {
namespace {

bool HasLogoAt(const Bytes& image, std::size_t offset) {
  return image.size() >= offset + NintendoLogo.size() &&
         std::equal(NintendoLogo.begin(), NintendoLogo.end(),
                    image.begin() + static_cast<std::ptrdiff_t>(offset));
}

RomKind ExpectedKind(const std::string& name, const Bytes& image) {
  // The file's own name is its whole name in its directory: on the host
  // only '/' separates, so a backslash is part of the name.
  if (UpperCase(name) == ListingFileName) return RomKind::NotRom;
  if (image.size() < MinimumRomFileSize) return RomKind::NotRom;
  if (HasLogoAt(image, rom_offset::Logo)) return RomKind::Plain;
  if (HasLogoAt(image, rom_offset::Logo + CopierHeaderSize)) return RomKind::WithCopierHeader;
  return RomKind::NotRom;
}

std::string PageText(const TestMachine& machine, int column, int row, int length) {
  return machine.TextAt(column, row, length);
}

}  // namespace
}  // namespace zobrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zobrix;
  using namespace zobrix::fuzz;
  static ScratchDirectory scratch;
  if (size < 1) return 0;
  scratch.Empty();

  const std::uint8_t mode = data[0];
  std::size_t at = 1;
  std::string name = "rom.gb";
  if ((mode & 4) != 0 && at < size) {
    const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
    name = HostFileName(std::string_view(reinterpret_cast<const char*>(data + at + 1), length));
    at += 1 + length;
  }
  Bytes image(data + at, data + size);
  if ((mode & 1) != 0) PlantLogo(image, rom_offset::Logo);
  if ((mode & 2) != 0) PlantLogo(image, rom_offset::Logo + CopierHeaderSize);

  const std::string path = scratch.File(name);
  WriteBytes(path, image);
  const RomKind expected = ExpectedKind(name, image);

  TestMachine machine({"i", path});
  Require(ClassifyRom(machine, path) == expected, "ClassifyRom differs from the rules",
          std::to_string(static_cast<int>(expected)));
  const int exit_code = RunZobrix(machine);
  const bool ends_inside_header =
      expected == RomKind::WithCopierHeader && image.size() < CopierHeaderSize + 0x150;
  Require(exit_code == (ends_inside_header ? 100 : 0), "unexpected exit code",
          std::to_string(exit_code) + " " + machine.RuntimeErrorReport());
  Require(ends_inside_header == !machine.RuntimeErrorReport().empty(),
          "a run-time error report where none belongs, or none where one does");
  Require(ReadBytes(path) == image, "the information command changed its input");
  Require(ListNames(scratch.path()) == std::vector<std::string>{name}, "files beside it changed");

  if (expected == RomKind::NotRom) {
    const std::string line = "File not a Gameboy ROM: " + UpperCase(path);
    const std::size_t shown = std::min<std::size_t>(line.size(), PageColumns);
    Require(PageText(machine, 1, 1, static_cast<int>(shown)) == line.substr(0, shown),
            "the not-a-ROM line is wrong");
  } else if (!ends_inside_header) {
    const std::string header =
        expected == RomKind::WithCopierHeader ? "Smart Card Header" : "No Header";
    Require(PageText(machine, 35, 18, static_cast<int>(header.size())) == header,
            "the header row is wrong");
    const std::string shown_name = UpperCase(BaseName(path));
    const std::size_t length = std::min<std::size_t>(shown_name.size(), PageColumns - 34);
    Require(PageText(machine, 35, 11, static_cast<int>(length)) == shown_name.substr(0, length),
            "the file name row is wrong");
  }
  RequirePageShownAsGlyphs(machine.page());
  return 0;
}
