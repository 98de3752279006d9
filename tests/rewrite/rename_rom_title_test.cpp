// Tests of the rename command (e): the box, the rewritten file, the two
// closing displays, the attributes and the guards.
#include "rewrite/rename_rom_title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "cartridge/rom_classification.h"
#include "rewrite/rewrite_fixture.h"
#include "support/case_names.h"

namespace zobrix::testing {
namespace {

// An image whose title ends in zero bytes and whose byte 0x144 is not 0;
// its header checksum, made for another title, is wrong and stays so.
std::string TitledRom(std::uint32_t size = 32768) {
  // PlainRom supplies a full image of the given size; only the 16 title bytes and the byte behind
  // them are then set to known values.
  std::string image = PlainRom(size, 3);
  // 5 letters and 11 zero bytes fill the 16-byte field exactly. The explicit zero bytes let the
  // tests tell a title written back as it was from one padded with blanks.
  const std::string title = std::string("ZELDA") + std::string(11, '\0');
  image.replace(0x134, 16, title);
  // 0x134 + 16 = 0x144 is the first byte behind the title. Being neither zero nor a blank, it
  // shows up in a whole-file comparison if a write runs one byte too far.
  image[0x144] = '\x7E';
  return image;
}

// Checks only the frame, so it serves both the editing box and the closing display: the label
// cells 5 to 21 of row 9 and the title cells 3 to 23 of row 10 are left to the caller.
void ExpectBoxFrame(const TestMachine& m) {
  EXPECT_EQ(m.TextAt(1, 9, 4), "\xDA\xC4\xBF ");
  EXPECT_EQ(m.AttributeAt(1, 9), 0x07);
  EXPECT_EQ(m.TextAt(22, 9, 4), " \xDA\xC4\xBF");
  EXPECT_EQ(m.AttributeAt(25, 9), 0x07);
  EXPECT_EQ(m.CharAt(1, 10), 0xB3);
  EXPECT_EQ(m.AttributeAt(1, 10), 0x07);
  EXPECT_EQ(m.TextAt(24, 10, 2), " \xB3");
  // The left and upper edges are light (0x07), the right and lower ones dark (0x08), which gives
  // the box its raised look.
  EXPECT_EQ(m.AttributeAt(25, 10), 0x08);
  EXPECT_EQ(m.TextAt(1, 11, 25), "\xC0" + std::string(23, '\xC4') + "\xD9");
  EXPECT_EQ(m.AttributeAt(1, 11), 0x08);
  EXPECT_EQ(m.AttributeAt(25, 11), 0x08);
  EXPECT_EQ(m.RowText(8), std::string(80, ' '));
}

// title16 must hold exactly 16 characters, because it is compared with 16 screen cells. Zero bytes
// count as characters here: a title kept with its zero bytes must read back from the page with
// them.
void ExpectRenamedDisplay(const TestMachine& m, const std::string& title16) {
  ExpectBoxFrame(m);
  EXPECT_EQ(m.TextAt(5, 9, 17), "ROM title renamed");
  EXPECT_EQ(m.AttributeAt(5, 9), 0x0F);
  EXPECT_EQ(m.AttributeAt(21, 9), 0x0F);
  EXPECT_EQ(m.TextAt(3, 10, 16), title16);
  // The title takes columns 3 to 18; the green bar runs on to column 23, so the five cells behind
  // the title must be blank but still coloured.
  EXPECT_EQ(m.TextAt(19, 10, 5), "     ");
  for (int column = 3; column <= 23; ++column) {
    EXPECT_EQ(m.AttributeAt(column, 10), 0x2F) << column;  // the green bar
  }
  EXPECT_EQ(m.CursorColumn(), 1);
  EXPECT_EQ(m.CursorRow(), 12);
  EXPECT_EQ(m.page().text_attribute(), 0x0A);
}

// GoogleTest finds PrintTo through the type and prints the case's name when a test fails, instead
// of the raw bytes of the struct.
struct RenameCase {
  const char* name;
  const char* keys;
  const char* title;  // 16 bytes, as written back
  friend void PrintTo(const RenameCase& c, std::ostream* out) { *out << c.name; }
};

class RewriteRenameTitleTest : public ::testing::TestWithParam<RenameCase> {};

TEST_P(RewriteRenameTitleTest, EditedTitleIsWrittenBackAndNothingElseChanges) {
  TempDir dir;
  const std::string path = dir.File("zelda.gb");
  const std::string image = TitledRom();
  WriteFile(path, image);
  SetMode(path, 0640);
  TestMachine m({"e", path});
  m.PushKeys(GetParam().keys);
  EXPECT_EQ(RunZobrix(m), 0);
  const std::string title(GetParam().title, 16);
  std::string expected = image;
  expected.replace(0x134, 16, title);
  EXPECT_EQ(ReadFile(path), expected);  // byte 0x144 and both checksums unchanged
  ExpectMode(path, 0640);
  ExpectRenamedDisplay(m, title);
  EXPECT_TRUE(WorkFilesLeft(m).empty());
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"zelda.gb"}));
}

// Enter as the first key keeps the old title with its zero bytes. A typed character, even a blank,
// replaces the whole old title, and the rest is padded with blanks: ABC gets 13 of them. LINK'S
// AWAKENING fills all 16 cells, so the exclamation mark, the 17th character, is dropped.
INSTANTIATE_TEST_SUITE_P(
    RewriteTitles, RewriteRenameTitleTest,
    ::testing::Values(RenameCase{"EnterFirst", "\r", "ZELDA\0\0\0\0\0\0\0\0\0\0\0"},
                      RenameCase{"TypedTitle", "ABC\r", "ABC             "},
                      RenameCase{"CtrlBackspace", "\x7F\r", "                "},
                      RenameCase{"BlankFirst", " \r", "                "},
                      RenameCase{"SeventeenTyped", "LINK'S AWAKENING!\r", "LINK'S AWAKENING"}),
    NameOfParam{});

// The header checksum over file bytes 0x0134 to 0x014C behind shift, as the
// console's boot check computes it.
std::uint8_t BootHeaderChecksum(const std::string& file, std::size_t shift) {
  // Each of the 25 bytes takes its value and one more from x, modulo 256. Were they all zero, x
  // would end at 256 - 25 = 0xE7. shift is 0 for a plain image and 512 behind a copier header.
  unsigned x = 0;
  for (std::size_t offset = 0x134; offset <= 0x14C; ++offset) {
    x = (x - static_cast<std::uint8_t>(file[offset + shift]) - 1) & 0xFF;
  }
  return static_cast<std::uint8_t>(x);
}

// The file must reach beyond 0x14D + shift, as the byte is read without a size check. The cast
// matters where char is signed: a stored 0xE7 would otherwise compare as a negative number and
// never match.
bool HeaderChecksumIsRight(const std::string& file, std::size_t shift) {
  return static_cast<std::uint8_t>(file[0x14D + shift]) == BootHeaderChecksum(file, shift);
}

// True when byte 0x143 marks a Game Boy Color game (80h or C0h).
bool HasColorFlag(const std::string& file, std::size_t shift) {
  const auto flag = static_cast<std::uint8_t>(file[0x143 + shift]);
  return flag == 0x80 || flag == 0xC0;
}

// The file after typing a new title: the title bytes replaced (the first
// 15 of title16 on a Color image, whose flag stays) and the header
// checksum recomputed when it was right before, else kept.
std::string Renamed(const std::string& file, std::size_t shift, const std::string& title16) {
  std::string expected = file;
  const std::size_t width = HasColorFlag(file, shift) ? 15 : 16;
  expected.replace(0x134 + shift, width, title16.substr(0, width));
  if (HeaderChecksumIsRight(file, shift)) {
    expected[0x14D + shift] = static_cast<char>(BootHeaderChecksum(expected, shift));
  }
  return expected;
}

// Renames a copy of the file and returns what the command left.
std::string RenameCopy(const std::string& file, const std::string& keys) {
  // The directory lives only as long as this call, so the result is handed back as bytes, not as a
  // path. The keys must end with Enter, since the renamed display is expected.
  TempDir dir;
  const std::string path = dir.File("game.gb");
  WriteFile(path, file);
  TestMachine m({"e", path});
  m.PushKeys(keys);
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(m.TextAt(5, 9, 17), "ROM title renamed");
  return ReadFile(path);
}

bool HasLogoAt(const std::string& file, std::size_t offset) {
  // The size is checked first, so that the comparison cannot run past the end of a short file.
  return file.size() >= offset + NintendoLogo.size() &&
         std::equal(NintendoLogo.begin(), NintendoLogo.end(), file.begin() + offset,
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

TEST(RewriteRenameTest, RealImagesKeepARightHeaderChecksum) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(ZOBRIX_TEST_DATA_DIR) + "/roms")) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the images run in the same order each time.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  const std::string title = "ZOBRIX RENAMED  ";
  int renamed = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string image = ReadFile(file.string());
    if (image.size() < 0x150 || !HasLogoAt(image, 0x104)) continue;  // no plain image
    // Without a right checksum to begin with, Renamed would expect the old byte to stay and the
    // recomputation would go untested.
    ASSERT_TRUE(HeaderChecksumIsRight(image, 0));
    const std::string plain = RenameCopy(image, "ZOBRIX RENAMED\r");
    EXPECT_EQ(plain, Renamed(image, 0, title));
    EXPECT_TRUE(HeaderChecksumIsRight(plain, 0));

    const std::string headered = tools::WithCopierHeader(image);
    const std::string behind = RenameCopy(headered, "ZOBRIX RENAMED\r");
    EXPECT_EQ(behind, Renamed(headered, 512, title));
    EXPECT_TRUE(HeaderChecksumIsRight(behind, 512));
    ++renamed;
  }
  // Every real image the repository ships but the one with a logo of its own.
  EXPECT_GE(renamed, 9);
}

// The first offset at which two files differ (their common length when
// one is a prefix of the other), or npos: images are too large to print.
std::size_t FirstDifference(const std::string& a, const std::string& b) {
  const auto [in_a, in_b] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (in_a == a.end() && in_b == b.end()) return std::string::npos;
  return static_cast<std::size_t>(in_a - a.begin());
}

// Every real image that carries the Color flag, plain and behind a copier
// header: the title is 15 cells, the flag at 0x143 stays, the header
// checksum follows the new title, and the closing screen shows the 15
// characters and a blank on the green bar. The Analogue Pocket build
// carries the flag but a logo of its own: it is no image to rename.
struct ColorImageCase {
  const char* name;
  const char* file;
  bool headered;
  bool is_image;
  friend void PrintTo(const ColorImageCase& c, std::ostream* out) { *out << c.name; }
};

class RewriteRenameColorTitleTest : public ::testing::TestWithParam<ColorImageCase> {};

TEST_P(RewriteRenameColorTitleTest, FifteenCellsAreWrittenAndTheColorFlagStays) {
  const ColorImageCase& c = GetParam();
  const std::string real = ReadFile(std::string(ZOBRIX_TEST_DATA_DIR) + "/roms/" + c.file);
  const std::string image = c.headered ? tools::WithCopierHeader(real) : real;
  const std::size_t shift = c.headered ? 512 : 0;
  ASSERT_TRUE(HasColorFlag(image, shift));
  ASSERT_EQ(HasLogoAt(image, 0x104 + shift), c.is_image);
  ASSERT_TRUE(HeaderChecksumIsRight(image, shift));
  const struct {
    const char* keys;
    std::string title15;
  } scripts[] = {
      {"CITY\r", "CITY" + std::string(11, ' ')},
      {"ABCDEFGHIJKLMNOPQ\r", "ABCDEFGHIJKLMNO"},
      {"\x7F\r", std::string(15, ' ')},
  };
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.keys);
    TempDir dir;
    const std::string path = dir.File("color.gbc");
    WriteFile(path, image);
    TestMachine m({"e", path});
    m.PushKeys(script.keys);
    EXPECT_EQ(RunZobrix(m), 0);
    const std::string after = ReadFile(path);
    if (!c.is_image) {
      EXPECT_EQ(m.TextAt(1, 9, 27), "ERROR: Incorrect file size!");
      EXPECT_EQ(FirstDifference(after, image), std::string::npos);
      continue;
    }
    std::string expected = image;
    expected.replace(0x134 + shift, 15, script.title15);
    expected[0x14D + shift] = static_cast<char>(BootHeaderChecksum(expected, shift));
    EXPECT_EQ(FirstDifference(after, expected), std::string::npos);
    EXPECT_EQ(after.substr(0x134 + shift, 16), script.title15 + image[0x143 + shift]);
    EXPECT_TRUE(HeaderChecksumIsRight(after, shift));
    ExpectRenamedDisplay(m, script.title15 + " ");
  }
}

INSTANTIATE_TEST_SUITE_P(
    RealImages, RewriteRenameColorTitleTest,
    ::testing::Values(
        ColorImageCase{"OpcodeScroll", "64boy-opcode-scroll.gb", false, true},
        ColorImageCase{"OpcodeScrollHeadered", "64boy-opcode-scroll.gb", true, true},
        ColorImageCase{"DuskyDungeon", "DuskyDungeon-0.2.0.gb", false, true},
        ColorImageCase{"DuskyDungeonHeadered", "DuskyDungeon-0.2.0.gb", true, true},
        ColorImageCase{"DuskyDungeonPocket", "DuskyDungeon-0.2.0.pocket", false, false},
        ColorImageCase{"DuskyDungeonPocketHeadered", "DuskyDungeon-0.2.0.pocket", true, false},
        ColorImageCase{"Rebound", "Rebound.gbc", false, true},
        ColorImageCase{"ReboundHeadered", "Rebound.gbc", true, true},
        ColorImageCase{"Libbet", "libbet.gb", false, true},
        ColorImageCase{"LibbetHeadered", "libbet.gb", true, true},
        ColorImageCase{"Ucity", "ucity.gbc", false, true},
        ColorImageCase{"UcityHeadered", "ucity.gbc", true, true}),
    NameOfParam{});

TEST(RewriteRenameTest, HeaderChecksumFollowsTheTitleOnlyWhenItWasRight) {
  std::string right = PlainRom(32768, 9);
  right.replace(0x134, 16, "RIGHT SUM       ");
  right[0x14D] = static_cast<char>(BootHeaderChecksum(right, 0));
  std::string wrong = right;
  // XOR with a nonzero value changes the byte whatever it was, so this checksum is certain to be
  // wrong.
  wrong[0x14D] = static_cast<char>(wrong[0x14D] ^ 0x5A);
  const struct {
    const char* what;
    // A reference, not a copy: right and wrong must outlive the table, and they do, as they are
    // declared before it.
    const std::string& image;
    const char* keys;
    std::string title;
  } cases[] = {
      {"right, Enter first", right, "\r", "RIGHT SUM       "},
      {"right, new title", right, "NEW\r", "NEW             "},
      {"right, one cell", right, "\x7F\r", std::string(16, ' ')},
      {"wrong, new title", wrong, "NEW\r", "NEW             "},
      {"wrong, Enter first", wrong, "\r", "RIGHT SUM       "},
  };
  for (const auto& c : cases) {
    const std::string after = RenameCopy(c.image, c.keys);
    EXPECT_EQ(after, Renamed(c.image, 0, c.title)) << c.what;
    EXPECT_EQ(HeaderChecksumIsRight(after, 0), HeaderChecksumIsRight(c.image, 0)) << c.what;
  }
  // A wrong byte stays exactly as it was; the global checksum is not touched.
  const std::string after = RenameCopy(wrong, "NEW\r");
  EXPECT_EQ(after[0x14D], wrong[0x14D]);
  EXPECT_EQ(after.substr(0x14E, 2), wrong.substr(0x14E, 2));
}

TEST(RewriteRenameTest, HeaderedImageEndingBeforeTheHeaderChecksumIsRenamed) {
  // 512 + 0x0145 bytes hold the title but not the bytes up to 0x014D.
  const std::string image = tools::WithCopierHeader(PlainRom(32768)).substr(0, 512 + 0x148);
  // The file is 512 + 328 = 840 bytes long. The expected bytes are built by hand, because Renamed
  // would read the checksum at 512 + 0x14D = 845, past the end.
  const std::string after = RenameCopy(image, "SHORT\r");
  std::string expected = image;
  expected.replace(0x334, 16, "SHORT           ");
  EXPECT_EQ(after, expected);
}

TEST(RewriteRenameTest, HeaderedImageKeepsItsHeaderAndChangesTheTitleBehindIt) {
  TempDir dir;
  const std::string path = dir.File("h.gb");
  const std::string file = tools::WithCopierHeader(TitledRom());
  WriteFile(path, file);
  TestMachine m({"E", path});
  m.PushKeys("MARIO\r");
  EXPECT_EQ(RunZobrix(m), 0);
  std::string expected = file;
  // 0x334 is 0x134 + 512. No new checksum is expected, since the one in TitledRom is wrong and
  // therefore kept.
  expected.replace(0x334, 16, "MARIO           ");
  EXPECT_EQ(ReadFile(path), expected);
}

TEST(RewriteRenameTest, FreshTitleShowsHighlightedWithTrailingBlanksShaded) {
  TempDir dir;
  const std::string path = dir.File("t.gb");
  std::string image = TitledRom();
  image.replace(0x134, 16, "TETRIS          ");
  WriteFile(path, image);
  TestMachine m({"e", path});
  // Esc leaves the editing box on the page as it was last drawn; Enter would replace it with the
  // renamed display.
  m.PushKey(CharKey(keys::Escape));
  EXPECT_EQ(RunZobrix(m), 0);
  // The last drawing before the first key stands on row 10.
  EXPECT_EQ(m.TextAt(3, 10, 6), "TETRIS");
  for (int column = 3; column <= 8; ++column) EXPECT_EQ(m.AttributeAt(column, 10), 0x2F);
  // The 6 letters stand in columns 3 to 8, the 10 trailing blanks in 9 to 18, drawn as shade
  // characters so that the user can see the padding.
  for (int column = 9; column <= 18; ++column) {
    EXPECT_EQ(m.CharAt(column, 10), 0xB0) << column;
    EXPECT_EQ(m.AttributeAt(column, 10), 0x0A) << column;
  }
  EXPECT_EQ(m.TextAt(5, 9, 17), " Rename ROM title");
  EXPECT_EQ(m.AttributeAt(5, 9), 0x0F);
  ExpectBoxFrame(m);
}

TEST(RewriteRenameTest, EscLeavesTheFileAndNoWorkFile) {
  TempDir dir;
  const std::string path = dir.File("keep.gb");
  const std::string image = TitledRom();
  WriteFile(path, image);
  TestMachine m({"e", path});
  // Typed text must stay in the editor until Enter: these eight characters may not reach the file.
  m.PushKeys("NEW NAME");
  m.PushKey(CharKey(keys::Escape));
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(ReadFile(path), image);
  EXPECT_EQ(m.TextAt(1, 13, 24), "Renaming process aborted");
  EXPECT_EQ(m.AttributeAt(1, 13), 0x0A);
  EXPECT_EQ(m.CursorRow(), 14);
  EXPECT_EQ(m.CursorColumn(), 1);
  EXPECT_TRUE(WorkFilesLeft(m).empty());
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"keep.gb"}));
}

TEST(RewriteRenameTest, EndOfKeysIsEscAndAborts) {
  TempDir dir;
  const std::string path = dir.File("keep.gb");
  const std::string image = TitledRom();
  WriteFile(path, image);
  TestMachine m({"e", path});
  // No Enter and no Esc follow, so the editor runs out of keys with a half-typed title.
  m.PushKeys("HALF");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(ReadFile(path), image);
  EXPECT_EQ(m.TextAt(1, 13, 24), "Renaming process aborted");
}

// Keys from a pipe or a file that change nothing end the editor after
// 4,096 of them in a row, as Esc does; a key that changes something starts
// the count again, and from a terminal nothing is counted.
struct IdleEditorCase {
  const char* name;
  bool from_terminal;
  std::vector<Key> keys;
  std::optional<std::string> title;  // written back; none: aborted
  friend void PrintTo(const IdleEditorCase& c, std::ostream* out) { *out << c.name; }
};

class RewriteRenameIdleKeysTest : public ::testing::TestWithParam<IdleEditorCase> {};

TEST_P(RewriteRenameIdleKeysTest, EndlessKeysThatChangeNothingEndAsEsc) {
  const IdleEditorCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("zelda.gb");
  const std::string image = TitledRom();
  WriteFile(path, image);
  TestMachine m({"e", path});
  if (!c.from_terminal) m.script().MarkAsStream();
  for (const Key& key : c.keys) m.PushKey(key);
  EXPECT_EQ(RunZobrix(m), 0);
  if (!c.title) {
    EXPECT_EQ(ReadFile(path), image);
    EXPECT_EQ(m.TextAt(1, 13, 24), "Renaming process aborted");
    EXPECT_TRUE(WorkFilesLeft(m).empty());
    EXPECT_GT(m.script().keys_left(), 0u);  // it ended before the keys did
    return;
  }
  std::string expected = image;
  expected.replace(0x134, 16, *c.title);
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_EQ(m.TextAt(5, 9, 17), "ROM title renamed");
  EXPECT_EQ(m.script().keys_left(), 0u);
}

std::vector<Key> Typed(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(CharKey(static_cast<std::uint8_t>(c)));
  return keys;
}

// count NUL bytes, as /dev/zero gives them: unknown extended keys.
std::vector<Key> Nuls(int count) {
  return std::vector<Key>(static_cast<std::size_t>(count), ExtendedKey(scan::Unknown));
}

// count keys that do nothing with the cursor behind the last cell: a
// character dropped, Right, Delete and a NUL byte, in turn.
std::vector<Key> IdleBehindTheTitle(int count) {
  const Key idle[] = {CharKey('X'), ExtendedKey(scan::Right), ExtendedKey(scan::Delete),
                      ExtendedKey(scan::Unknown)};
  std::vector<Key> keys;
  for (int i = 0; i < count; ++i) keys.push_back(idle[i % 4]);
  return keys;
}

std::vector<Key> Then(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string AB = "AB" + std::string(14, ' ');
const std::string Typed16 = "ABCDEFGHIJKLMNOP";

INSTANTIATE_TEST_SUITE_P(
    Table, RewriteRenameIdleKeysTest,
    ::testing::Values(
        IdleEditorCase{"StreamAtTheLimitEnds", false,
                       Then(Then(Typed("A"), Nuls(4096)), Typed("B\r")), std::nullopt},
        IdleEditorCase{"StreamOneBelowTheLimitGoesOn", false,
                       Then(Then(Typed("A"), Nuls(4095)), Typed("B\r")), AB},
        IdleEditorCase{
            "AChangeStartsTheCountAgain", false,
            Then(Then(Then(Then(Typed("A"), Nuls(4095)), Typed("B")), Nuls(4095)), Typed("\r")),
            AB},
        IdleEditorCase{"EveryKindOfIdleKeyCounts", false,
                       Then(Then(Typed(Typed16), IdleBehindTheTitle(4096)), Typed("\r")),
                       std::nullopt},
        IdleEditorCase{"EveryKindOneBelowTheLimit", false,
                       Then(Then(Typed(Typed16), IdleBehindTheTitle(4095)), Typed("\r")), Typed16},
        IdleEditorCase{"TerminalNeverEnds", true, Then(Then(Typed("A"), Nuls(10000)), Typed("B\r")),
                       AB}),
    NameOfParam{});

TEST(RewriteRenameTest, ReadOnlyInputEndsWithAccessDeniedAtTheCommitAndStaysIntact) {
  TempDir dir;
  const std::string path = dir.File("ro.gb");
  const std::string image = TitledRom();
  WriteFile(path, image);
  SetMode(path, 0444);
  TestMachine m({"e", path});
  m.PushKeys("NEW\r");
  EXPECT_EQ(RunZobrix(m), 5);
  EXPECT_FALSE(m.RuntimeErrorReport().empty());
  EXPECT_EQ(ReadFile(path), image);
  ExpectMode(path, 0444);
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"ro.gb"}));
}

TEST(RewriteRenameTest, FileThatIsNoRomGetsTheSizeError) {
  TempDir dir;
  const std::string path = dir.File("short.gb");
  const std::string content = PlainRom(32768).substr(0, 819);
  WriteFile(path, content);
  TestMachine m({"e", path});
  // No keys are supplied: the size is refused before a title is asked for.
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(m.TextAt(1, 9, 27), "ERROR: Incorrect file size!");
  EXPECT_EQ(m.AttributeAt(1, 9), 0x0A);
  EXPECT_EQ(ReadFile(path), content);
}

TEST(RewriteRenameTest, EmptyArgumentShowsTheHelpPage) {
  TestMachine m({"e"});
  EXPECT_EQ(RunZobrix(m), 0);
  // The help page must return at once, without waiting for a key.
  EXPECT_EQ(m.script().keys_read(), 0u);
  EXPECT_TRUE(WorkFilesLeft(m).empty());
}

}  // namespace
}  // namespace zobrix::testing
