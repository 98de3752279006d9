// Fuzz target: the listing's field builders on arbitrary names, header
// bytes and sizes, and the listing command (l) on a directory that holds
// one image under the fuzzed name.
//
// Input: the old licensee code, four bytes file size (big-endian), a
// second size offset (two bytes), the 16 title bytes, then the file name.
//
// What must hold, for every input:
// - FileNameColumn is 12 characters: the base before the first dot (a
//   leading dot belongs to the base) cut to 8 and filled to 9, then the
//   extension cut to 3, filled to 12; control bytes show as '?';
// - TitleField is the longest leading run of printable ASCII of the title,
//   filled to 16; LicenseeField is 26 printable characters;
// - MegabitsField is 9 printable characters, gives the table's text below
//   1 MiB, and never orders a larger file before a smaller one;
// - the listing of a directory with the image ends with exit code 0 and
//   writes ZOBLIST.DOC in CR LF lines without any other control byte,
//   with one row built from the four fields, unless the name is hidden
//   (a leading dot) or is the listing file's own name: then no listing is
//   left. The image itself stays as it was.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/entry.h"
#include "fuzz_support.h"
#include "platform/testing/test_machine.h"
#include "report/listing_fields.h"
#include "text/text_helpers.h"

namespace zobrix::fuzz {
namespace {

// The fields as plain texts.
std::string FileNameColumn(std::string_view name) {
  return std::string(FileNameColumnText(name).view());
}
std::string TitleField(std::string_view title_bytes) {
  return std::string(TitleFieldText(title_bytes).view());
}
std::string LicenseeField(std::uint8_t code) {
  return std::string(LicenseeFieldText(code).view());
}
std::string MegabitsField(std::uint32_t file_size) {
  return std::string(MegabitsFieldText(file_size));
}

struct SizeText {
  std::uint32_t below;
  std::string_view text;
};
// The megabits texts of the listing table.
constexpr std::array<SizeText, 5> MegabitsTable = {{
    {65536, "0.25 MBit"},
    {131072, "0.50 MBit"},
    {262144, "1.00 MBit"},
    {524288, "2.00 MBit"},
    {1048576, "4.00 MBit"},
}};

char ShownNameByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127 ? '?' : c;
}

std::string FilledTo(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string ExpectedFileNameColumn(std::string_view name) {
  std::string_view base = name;
  std::string_view extension;
  const std::size_t dot = name.find('.');
  if (dot != std::string_view::npos && dot >= 1) {
    base = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
  std::string column = FilledTo(std::string(base.substr(0, 8)), 9);
  column += extension.substr(0, 3);
  column = FilledTo(column, 12);
  for (char& c : column) c = ShownNameByte(c);
  return column;
}

std::string ExpectedTitleField(std::string_view title) {
  std::string field;
  for (char c : title) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126) break;
    field.push_back(c);
  }
  return FilledTo(field, 16);
}

bool IsPrintable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 32 && byte <= 126;
  });
}

void CheckFields(std::string_view name, std::string_view title, std::uint8_t licensee,
                 std::uint32_t size, std::uint32_t larger_size) {
  Require(FileNameColumn(name) == ExpectedFileNameColumn(name), "FileNameColumn is wrong");
  Require(TitleField(title) == ExpectedTitleField(title), "TitleField is wrong");
  const std::string licensee_field = LicenseeField(licensee);
  Require(licensee_field.size() == 26 && IsPrintable(licensee_field), "LicenseeField is wrong");

  const std::string megabits = MegabitsField(size);
  Require(megabits.size() == 9 && IsPrintable(megabits), "MegabitsField is not 9 characters");
  for (const SizeText& row : MegabitsTable) {
    if (size < row.below) {
      Require(megabits == row.text, "MegabitsField differs from the table");
      break;
    }
  }
  Require(MegabitsSizeOrder(megabits) <= MegabitsSizeOrder(MegabitsField(larger_size)),
          "a larger file sorts before a smaller one");
}

Bytes ImageWithHeader(std::string_view title, std::uint8_t licensee, std::size_t size) {
  Bytes image = PatternBytes(size, licensee);
  PlantLogo(image, rom_offset::Logo);
  std::copy(title.begin(), title.end(), image.begin() + rom_offset::Title);
  image[rom_offset::OldLicensee] = licensee;
  return image;
}

// The listing file as lines without their CR LF; a line end that is not
// CR LF, or another control byte, fails.
std::vector<std::string> ListingLines(const Bytes& listing) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    const std::uint8_t byte = listing[i];
    if (byte == '\r') {
      Require(i + 1 < listing.size() && listing[i + 1] == '\n', "CR without LF in the listing");
      lines.push_back(line);
      line.clear();
      ++i;
      continue;
    }
    Require(byte >= 32 && byte != 127, "control byte in the listing");
    line.push_back(static_cast<char>(byte));
  }
  Require(line.empty(), "the listing's last line has no CR LF");
  return lines;
}

void CheckListingCommand(ScratchDirectory& scratch, const std::string& name, std::string_view title,
                         std::uint8_t licensee, std::size_t size) {
  const std::string roms = scratch.File("roms");
  const std::string here = scratch.File("here");
  ::mkdir(roms.c_str(), 0755);
  ::mkdir(here.c_str(), 0755);
  const Bytes image = ImageWithHeader(title, licensee, size);
  WriteBytes(roms + "/" + name, image);

  char previous[4096];
  Require(::getcwd(previous, sizeof previous) != nullptr, "getcwd failed");
  Require(::chdir(here.c_str()) == 0, "chdir failed");
  int exit_code = -1;
  {
    TestMachine machine({"l", roms});
    machine.PushKeys("F");
    exit_code = RunZobrix(machine);
  }
  Require(::chdir(previous) == 0, "chdir back failed");
  Require(exit_code == 0, "the listing did not end with exit code 0");
  Require(ReadBytes(roms + "/" + name) == image, "the listing changed an image");

  // A backslash is part of a host name: "x\\ZOBLIST.DOC" is an image.
  const bool listed = name[0] != '.' && UpperCase(name) != ListingFileName;
  const std::optional<Bytes> listing = ReadBytes(here + "/ZOBLIST.DOC");
  Require(listing.has_value() == listed, "ZOBLIST.DOC is there when it must not be, or missing");
  if (!listed) return;
  const std::vector<std::string> lines = ListingLines(*listing);
  Require(lines.size() == 13, "the listing does not have one row");
  const std::string row = FileNameColumn(name) + "   " + TitleField(title) + "      " +
                          LicenseeField(licensee) + "   " +
                          MegabitsField(static_cast<std::uint32_t>(size));
  Require(lines[9] == row, "the listing row is wrong", lines[9]);
}

}  // namespace
}  // namespace zobrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zobrix;
  using namespace zobrix::fuzz;
  static ScratchDirectory scratch;
  constexpr std::size_t Fixed = 1 + 4 + 2 + 16;
  if (size < Fixed) return 0;
  scratch.Empty();

  const std::uint8_t licensee = data[0];
  const std::uint32_t file_size =
      static_cast<std::uint32_t>(BigEndianAt(Bytes(data + 1, data + 5), 0, 4));
  const std::uint32_t step = static_cast<std::uint32_t>(data[5]) << 8 | data[6];
  const std::uint32_t larger = file_size + std::min<std::uint32_t>(step, UINT32_MAX - file_size);
  const std::string_view title(reinterpret_cast<const char*>(data + 7), 16);
  const std::string_view raw_name(reinterpret_cast<const char*>(data + Fixed), size - Fixed);

  CheckFields(raw_name, title, licensee, file_size, larger);
  // The command with a name the host accepts and an image of at most 64 KiB.
  const std::string name = HostFileName(raw_name);
  CheckListingCommand(scratch, name, title, licensee, MinimumRomFileSize + file_size % 65536);
  return 0;
}
