// File names and ROM titles that hold escape sequences, control bytes,
// invalid UTF-8, blanks, leading dashes, quotes and wildcard characters:
// every command does its work on such a file, names it exactly (each byte
// a glyph) on its screens, and the page reaches a pipe or a terminal only
// as glyphs. In-process on the test machine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "rom_builder.h"
#include "shell/screen.h"
#include "support/file_mode.h"
#include "support/rewrite_cases.h"
#include "support/temp_dir.h"
#include "support/terminal_screen.h"
#include "support/test_images.h"

namespace zobrix::testing {
namespace {

struct HostileName {
  const char* label;
  std::string name;
};

void PrintTo(const HostileName& name, std::ostream* out) {
  *out << name.label;
}

const std::vector<HostileName> HostileNames = {
    {"EscapeSequences", "\x1b[2J\x1b]0;owned\x07\x1b[31m.gb"},
    {"Backspaces", "abc\b\b\bxyz.gb"},
    {"ControlBytes", "t\tab\x01\x7f\x1f.gb"},
    {"LineEnds", "line\nend\r.gb"},
    {"InvalidUtf8", "\xff\xfe\xc3\x28\x80.gb"},
    {"C1Controls",
     "\xc2\x9b"
     "31m\x9b.gb"},
    {"Latin1", "caf\xe9.gb"},
    {"Utf8", "caf\xc3\xa9-\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0.gb"},
    {"Blanks", " lead and trail .gb "},
    {"LeadingDash", "-r.gb"},
    {"DoubleDash", "--"},
    {"Quotes", "it's \"quoted\" `cmd`.gb"},
    {"QuestionMark", "what?.gb"},
    {"StarInside", "st*r.gb"},
    {"NoExtension", "ROMFILE"},
    {"TwoDots", "x..gb"},
};

// Names that the directory search once took as patterns or split at the
// backslash.
const std::vector<HostileName> WildcardAndBackslashNames = {
    {"LeadingStar", "*a.gb"},
    {"StarAfterTheDot", "a.*b"},
    {"Backslash", "back\\slash.gb"},
};

std::string UpperCased(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The last part of a path: after the last '/' or '\'.
std::string LastPart(const std::string& path) {
  const std::size_t split = path.find_last_of("/\\");
  return split == std::string::npos ? path : path.substr(split + 1);
}

// The name a directory search reports: the host's own, after the last '/'
// (a backslash is an ordinary byte of a host name).
std::string HostName(const std::string& path) {
  const std::size_t split = path.find_last_of('/');
  return split == std::string::npos ? path : path.substr(split + 1);
}

// The title of the images the tests put beside hostile names.
const std::string ImageTitle = "HOSTILE";

// The console text from column 1 of a row on, over as many rows as it
// takes (the console wraps at column 80).
std::string ConsoleText(const TestMachine& m, int row, std::size_t length) {
  std::string text;
  for (int r = row; r <= 25 && text.size() < length; ++r) text += m.RowText(r);
  return text.substr(0, length);
}

// The listing's file-name column: base before the first dot (a leading dot
// belongs to it) cut to 8 and filled to 9, the extension cut to 3, filled
// to 12; control bytes as '?'.
std::string ExpectedFileNameColumn(const std::string& name) {
  std::string base = name;
  std::string extension;
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos && dot > 0) {
    base = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
  std::string column = base.substr(0, 8);
  column.resize(9, ' ');
  column += extension.substr(0, 3);
  column.resize(12, ' ');
  for (char& c : column) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return column;
}

class HostileNameTest : public ::testing::TestWithParam<HostileName> {
 protected:
  std::string Path() const { return dir_.File(GetParam().name); }
  const TempDir& dir() const { return dir_; }

  int Run(TestMachine& m) {
    const int exit_code = RunZobrix(m);
    EXPECT_EQ(m.RuntimeErrorReport(), "");
    EXPECT_EQ(FindPageDisplayProblem(m.page()), "");
    return exit_code;
  }

 private:
  TempDir dir_;
};

TEST_P(HostileNameTest, InformationShowsTheHeaderAndTheName) {
  WriteFile(Path(), TitledRom(ImageTitle));
  TestMachine m({"i", Path()});
  EXPECT_EQ(Run(m), 0);
  EXPECT_EQ(m.TextAt(35, 18, 9), "No Header");
  const std::string shown = UpperCased(LastPart(Path()));
  EXPECT_EQ(m.TextAt(35, 11, static_cast<int>(std::min<std::size_t>(shown.size(), 46))),
            shown.substr(0, 46));
  EXPECT_TRUE(SameBytes(ReadFile(Path()), TitledRom(ImageTitle)));
}

TEST_P(HostileNameTest, RemoveDropsTheCopierHeader) {
  const std::string headered = tools::WithCopierHeader(TitledRom(ImageTitle));
  WriteFile(Path(), headered);
  TestMachine m({"r", Path()});
  EXPECT_EQ(Run(m), 0);
  EXPECT_TRUE(SameBytes(ReadFile(Path()), TitledRom(ImageTitle)));
  EXPECT_EQ(ListDirectory(dir().path()), std::vector<std::string>{GetParam().name});
}

TEST_P(HostileNameTest, AddPutsTheHeaderInFront) {
  // 64 KiB: the header's size byte is 8.
  const std::string image = TitledRom(ImageTitle, 65536);
  WriteFile(Path(), image);
  ::chmod(Path().c_str(), 0444);
  TestMachine m({"a", Path()});
  EXPECT_EQ(Run(m), 0);
  const std::string result = ReadFile(Path());
  ASSERT_EQ(result.size(), image.size() + 512);
  EXPECT_EQ(result[0], '\x08');
  EXPECT_EQ(result.substr(1, 511), std::string(511, '\0'));
  EXPECT_TRUE(SameBytes(result.substr(512), image));
  EXPECT_EQ(FileMode(Path()), 0444u);
}

TEST_P(HostileNameTest, IpsPatchIsAppliedToTheImage) {
  WriteFile(Path(), TitledRom(ImageTitle));
  const std::string patch_path = dir().File("fix.ips");
  WriteFile(patch_path, std::string("PATCH") + '\0' + '\x01' + '\x50' + '\0' + '\x03' + "abcEOF");
  TestMachine m({"p", patch_path, Path()});
  EXPECT_EQ(Run(m), 0);
  std::string expected = TitledRom(ImageTitle);
  expected.replace(0x150, 3, "abc");
  EXPECT_TRUE(SameBytes(ReadFile(Path()), expected));
}

TEST_P(HostileNameTest, NotAnIpsPatchIsRefusedUnderItsName) {
  WriteFile(Path(), "this is no patch");
  const std::string rom_path = dir().File("game.gb");
  WriteFile(rom_path, TitledRom(ImageTitle));
  TestMachine m({"p", Path(), rom_path});
  EXPECT_EQ(Run(m), 0);
  const std::string message = "ERROR: " + HostName(Path()) + " is not an IPS Patch file!";
  EXPECT_EQ(ConsoleText(m, 9, message.size()), message);
  EXPECT_TRUE(SameBytes(ReadFile(rom_path), TitledRom(ImageTitle)));
}

TEST_P(HostileNameTest, ChecksumIsRepaired) {
  std::string image = TitledRom(ImageTitle);
  const std::string good = image;
  image[0x14F] = static_cast<char>(image[0x14F] ^ 0x01);
  WriteFile(Path(), image);
  TestMachine m({"c", Path()});
  EXPECT_EQ(Run(m), 0);
  EXPECT_TRUE(SameBytes(ReadFile(Path()), good));
}

TEST_P(HostileNameTest, RenameWritesTheNewTitle) {
  WriteFile(Path(), TitledRom(ImageTitle));
  TestMachine m({"e", Path()});
  m.PushKeys("NEW\r");
  EXPECT_EQ(Run(m), 0);
  std::string expected = TitledRom(ImageTitle);
  expected.replace(0x134, 16, "NEW             ");
  expected[0x14D] = static_cast<char>(tools::ComputeHeaderChecksum(expected));
  EXPECT_TRUE(SameBytes(ReadFile(Path()), expected));
}

TEST_P(HostileNameTest, ListingListsTheImage) {
  const std::string roms = dir().File("roms");
  ::mkdir(roms.c_str(), 0755);
  WriteFile(roms + "/" + GetParam().name, TitledRom(ImageTitle));
  ScopedChdir here(dir().path());
  TestMachine m({"l", roms});
  m.PushKeys("F");
  EXPECT_EQ(Run(m), 0);
  ASSERT_TRUE(PathExists(dir().File("ZOBLIST.DOC"))) << "the image was not found";
  const std::string listing = ReadFile(dir().File("ZOBLIST.DOC"));
  EXPECT_NE(listing.find("\r\n" + ExpectedFileNameColumn(GetParam().name) + "   HOSTILE   "),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find(" 1 Gameboy Games Listed"), std::string::npos);
}

TEST_P(HostileNameTest, MissingFileIsNamedExactlyOnTheErrorScreen) {
  const std::string missing = dir().File("gone-" + GetParam().name);
  TestMachine m({"e", missing});
  EXPECT_EQ(Run(m), 0);
  const std::string message = "ERROR: File not found '" + UpperCased(missing) + "'";
  EXPECT_EQ(ConsoleText(m, 9, message.size()), message);
}

TEST_P(HostileNameTest, FileThatIsNoRomIsNamedExactly) {
  WriteFile(Path(), std::string(2000, 'x'));
  TestMachine m({"i", Path()});
  EXPECT_EQ(Run(m), 0);
  const std::string message = "File not a Gameboy ROM: " + UpperCased(Path());
  EXPECT_EQ(ConsoleText(m, 1, message.size()), message);
}

TEST_P(HostileNameTest, CdromGuardNamesThePathExactly) {
  WriteFile(Path(), TitledRom(ImageTitle));
  TestMachine m({"a", Path()});
  m.AssignDrive('D', dir().path());
  m.SetCdromDriveLetter('D');
  EXPECT_EQ(Run(m), 0);
  const std::string message =
      "ERROR: Can't create/modify \"" + UpperCased(Path()) + "\" on CD-ROM Drive";
  EXPECT_EQ(ConsoleText(m, 9, message.size()), message);
  EXPECT_TRUE(SameBytes(ReadFile(Path()), TitledRom(ImageTitle)));
}

std::string NameOfCase(const ::testing::TestParamInfo<HostileName>& info) {
  return info.param.label;
}

INSTANTIATE_TEST_SUITE_P(ReliabilityHostileNames, HostileNameTest,
                         ::testing::ValuesIn(HostileNames), NameOfCase);
INSTANTIATE_TEST_SUITE_P(ReliabilityLiteralNames, HostileNameTest,
                         ::testing::ValuesIn(WildcardAndBackslashNames), NameOfCase);

// Titles that hold escape sequences and control bytes are cells of the
// page like any other bytes: the screen shows their glyphs only.
class HostileTitleTest : public ::testing::TestWithParam<std::string> {};

TEST_P(HostileTitleTest, InformationScreenShowsTheTitleAsGlyphs) {
  TempDir dir;
  WriteFile(dir.File("t.gb"), TitledRom(GetParam(), 32768));
  TestMachine m({"i", dir.File("t.gb")});
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(FindPageDisplayProblem(m.page()), "");
  // Up to its first zero byte among the first 15, blanks after.
  std::string title = GetParam().substr(0, 16);
  title.resize(16, '\0');
  const std::size_t zero = title.find('\0');
  if (zero != std::string::npos && zero < 15) title = title.substr(0, zero + 1);
  title.resize(16, ' ');
  EXPECT_EQ(m.TextAt(35, 12, 16), title);
}

TEST_P(HostileTitleTest, TitleEditorShowsTheOldTitleAsGlyphs) {
  TempDir dir;
  WriteFile(dir.File("t.gb"), TitledRom(GetParam(), 32768));
  TestMachine m({"e", dir.File("t.gb")});
  EXPECT_EQ(RunZobrix(m), 0);  // Esc: aborted
  EXPECT_EQ(FindPageDisplayProblem(m.page()), "");
  EXPECT_TRUE(SameBytes(ReadFile(dir.File("t.gb")), TitledRom(GetParam(), 32768)));
}

std::string NameOfTitle(const ::testing::TestParamInfo<std::string>& info) {
  constexpr std::array<const char*, 4> Names = {"EscapeSequences", "ControlBytes",
                                                "C1AndInvalidUtf8", "ZeroInside"};
  return Names[info.index];
}

INSTANTIATE_TEST_SUITE_P(ReliabilityHostileTitles, HostileTitleTest,
                         ::testing::Values(std::string("\x1b[2J\x1b[H\x1b]0;x\x07"),
                                           std::string("\b\b\b\r\n\t\x7f\x1f\x01"),
                                           std::string("\x9b"
                                                       "31m\xc2\x9b\xff\xfe"),
                                           std::string("AB\0CD\x1b", 6)),
                         NameOfTitle);

// A backspace in a name shows as its glyph wherever it falls, also in the
// last cell of the screen, where the blank that stands for it scrolls up.
TEST(ReliabilityGlyphTest, BackspaceInTheLastCellKeepsItsGlyphAfterTheScroll) {
  TestMachine m;
  m.SetTextMode3();
  m.MoveCursor(79, 25);
  m.WriteGlyphs("a\bz");
  EXPECT_EQ(m.TextAt(79, 24, 2), "a\b");
  EXPECT_EQ(m.AttributeAt(80, 24), 0x07);
  EXPECT_EQ(m.TextAt(1, 25, 1), "z");
  EXPECT_EQ(m.CursorColumn(), 2);
  EXPECT_EQ(m.CursorRow(), 25);
}

// A name that holds a wildcard character names that file alone, also when
// other files match it as a pattern: its own size and attributes count.
TEST(ReliabilityLiteralNameTest, RemoveAndAddTakeTheNamedFileNotAMatchingSibling) {
  TempDir dir;
  const std::string named = dir.File("b?.gb");
  WriteFile(dir.File("b!.gb"), "a sibling that sorts first");
  const std::string headered = tools::WithCopierHeader(TitledRom(ImageTitle));
  WriteFile(named, headered);
  {
    TestMachine m({"r", named});
    EXPECT_EQ(RunZobrix(m), 0);
  }
  EXPECT_TRUE(SameBytes(ReadFile(named), TitledRom(ImageTitle))) << "the sibling's size decided";

  const std::string image = TitledRom(ImageTitle, 65536);
  WriteFile(named, image);
  ::chmod(named.c_str(), 0444);
  {
    TestMachine m({"a", named});
    EXPECT_EQ(RunZobrix(m), 0);
  }
  const std::string result = ReadFile(named);
  ASSERT_FALSE(result.empty());
  EXPECT_EQ(result[0], '\x08') << "the header's size byte came from the sibling";
  EXPECT_EQ(FileMode(named), 0444u) << "the sibling's attributes were restored";
}

}  // namespace
}  // namespace zobrix::testing
