// Tests of the listing command run whole on the test machine: what the
// listing file holds, for which files, in which order.
#include "report/create_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/create_listing_fixture.h"
#include "report/host_file_state.h"
#include "shell/screens/screen_image.h"

namespace zobrix::testing {
namespace {

using tools::WithCopierHeader;

// Each file brings out one rule of the row format, and the expected text below holds the answers.
// The key t sorts by title, so NOTITLE with its empty title comes first and the rest run from
// ABCDEFGHIJKLMNOP to ZELDA. README and NOTES.TXT hold no image and must leave no row.
TEST_F(CreateListingTest, WritesTheListingFileLineByLine) {
  PutFile("TETRIS.GB", TitledRom("TETRIS", 32768, 0x01));
  PutFile("zelda.gbc", WithCopierHeader(TitledRom("ZELDA", 65536, 0x33)));
  PutFile("README", "not an image\n");
  // The name splits at its first dot: POKEMON fills the name column and RED the extension column,
  // with the final .GB dropped. VERYLONGNAME.GBCX below shows the cuts, 8 characters for the name
  // and 3 for the extension.
  PutFile("POKEMON.RED.GB", TitledRom("POKEMON RED", 131072, 0x01));
  PutFile("VERYLONGNAME.GBCX", TitledRom("ABCDEFGHIJKLMNOP", 1048576, 0xFF));
  PutFile("NOTITLE", TitledRom("", 820, 0xA4));
  PutFile("NOTES.TXT", std::string(2000, 'x'));

  TestMachine m({"l", roms_.path()});
  m.PushKeys("t");
  EXPECT_EQ(RunZobrix(m), 0);

  const std::string content = ReadFile(ListingPath());
  const std::vector<std::string> lines = TextLines(content);
  // Five logo lines, the version line, an empty line, the column header and its rule, five rows,
  // and the count between two lines of hyphens: 5 + 4 + 5 + 3 = 17.
  ASSERT_EQ(lines.size(), 17u);
  const std::string after_logo = JoinLines({
      "                                ZOBRIX v1.0",
      "",
      "  FILENAME      GAMEBOY ROM TITLE             LICENSEE             MEGABIT(S)",
      "------------   -------------------   --------------------------   -----------",
      "NOTITLE                              Konami                       0.25 MBit",
      "VERYLONG GBC   ABCDEFGHIJKLMNOP      <Unknown>                    8.00 MBit",
      "POKEMON  RED   POKEMON RED           Nintendo                     1.00 MBit",
      "TETRIS   GB    TETRIS                Nintendo                     0.25 MBit",
      "zelda    gbc   ZELDA                 Nintendo Super Gameboy Pak   0.50 MBit",
      Hyphens77,
      "                          5 Gameboy Games Listed                      ",
      Hyphens77,
  });
  // Every backslash is doubled here, so the letters look wider and crooked in the source. In the
  // file the lines are 55, 55, 54, 54 and 55 characters long, the sizes that the full-disk test
  // counts on.
  const std::string logo = JoinLines({
      "                     _____  ___  ____  ____    _ __  __",
      "                     |_  / / _ \\ | _ \\ | _ \\  | |\\ \\/ /",
      "                      / / | | | ||   / |   /  | | \\  /",
      "                     / /_ | |_| || _ \\ | |\\ \\ | | /  \\",
      "                     |___| \\___/ |___/ |_| \\_\\|_|/_/\\_\\",
  });
  // The whole content is compared, not the split lines, so the CR LF that JoinLines puts after
  // each line counts too, the last line's included.
  EXPECT_EQ(content, logo + after_logo);
}

TEST_F(CreateListingTest, HeaderLinesPlaceTheirWordsOverTheColumns) {
  PutFile("TETRIS.GB", TitledRom("TETRIS", 32768, 0x01));
  TestMachine m({"l", roms_.path()});
  m.PushKeys("f");
  RunZobrix(m);
  const std::vector<std::string> lines = ListingLines();
  // One row makes 13 lines: nine of head, the row at index 9, then the count at index 11 between
  // two lines of hyphens. The fixed indices below hold only for a single row.
  ASSERT_EQ(lines.size(), 13u);
  const std::string& header = lines[7];
  const std::string& rule = lines[8];
  ASSERT_EQ(header.size(), 77u);
  ASSERT_EQ(rule.size(), 77u);
  // Columns count from 1.
  EXPECT_EQ(header.find("FILENAME") + 1, 3u);
  // A word that is missing fails here as well: find gives npos, and npos + 1 wraps round to 0,
  // which is no column.
  EXPECT_EQ(header.find("GAMEBOY ROM TITLE") + 1, 17u);
  EXPECT_EQ(header.find("LICENSEE") + 1, 47u);
  EXPECT_EQ(header.find("MEGABIT(S)") + 1, 68u);
  // Both ends of a run are included. The lengths are 12, 19, 26 and 11, and with three gaps of 3
  // spaces they add up to the 77 columns of the rule.
  const std::vector<std::pair<int, int>> runs = {{1, 12}, {16, 34}, {38, 63}, {67, 77}};
  std::string expected_rule(77, ' ');
  for (auto [from, to] : runs) {
    for (int column = from; column <= to; ++column) expected_rule[column - 1] = '-';
  }
  EXPECT_EQ(rule, expected_rule);
  // The licensee and megabits of a row begin where their runs begin.
  const std::string& row = lines[9];
  // A row is two short of the rule: its megabit text begins at column 67 and is 9 characters long,
  // so it ends at column 75. The row is not padded to 77.
  ASSERT_EQ(row.size(), 75u);
  // substr counts from 0, so offset 37 is column 38, the start of the third run, and offset 66
  // below is column 67, the start of the fourth.
  EXPECT_EQ(row.substr(37, 8), "Nintendo");
  EXPECT_EQ(row.substr(66), "0.25 MBit");
  // The wording stays plural even for one game. The number begins at column 27 whatever its
  // length, so a longer count pushes the text to the right.
  EXPECT_EQ(lines[11], std::string(26, ' ') + "1 Gameboy Games Listed" + std::string(22, ' '));
}

TEST_F(CreateListingTest, LogoIsFiveLinesOfBlockLettersInTheirFrame) {
  PutFile("TETRIS.GB", TitledRom("TETRIS", 32768, 0x01));
  TestMachine m({"l", roms_.path()});
  m.PushKeys("f");
  RunZobrix(m);
  const std::vector<std::string> lines = ListingLines();
  ASSERT_GE(lines.size(), 6u);
  for (int i = 0; i < 5; ++i) {
    const std::string& line = lines[i];
    // The third line starts one column further in than the others, as the slanting stroke of the
    // first letter needs.
    const std::size_t indent = (i == 2) ? 22 : 21;
    EXPECT_EQ(line.find_first_not_of(' '), indent) << "line " << i + 1;
    EXPECT_LE(line.size(), 55u) << "line " << i + 1;
    // The search looks for the first character outside the set of space, underscore, slash,
    // backslash and bar; npos means that the line holds nothing else.
    EXPECT_EQ(line.find_first_not_of(" _/\\|"), std::string::npos) << "line " << i + 1;
  }
  EXPECT_EQ(lines[5], std::string(32, ' ') + "ZOBRIX v1.0");
  EXPECT_EQ(lines[6], "");
}

struct KeyCase {
  const char* name;
  char key;
  const char* echo;
  std::vector<std::string> order;
  // GoogleTest finds this function by the argument's type and uses it to print the parameter.
  // Without it a struct like this is printed as raw bytes.
  friend void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }
};

class CreateListingKeyTest : public CreateListingTest,
                             public ::testing::WithParamInterface<KeyCase> {};

// Four images whose order differs for every key; C's 2 MiB reads
// "16.0 MBit", which byte order alone would put before "4.00 MBit".
TEST_P(CreateListingKeyTest, OrdersTheRowsByTheChosenField) {
  PutFile("A.GB", TitledRom("DDD", 524288, 0x01));   // Nintendo, 4.00 MBit
  PutFile("B.GB", TitledRom("AAA", 32768, 0xA4));    // Konami, 0.25 MBit
  PutFile("C.GB", TitledRom("CCC", 2097152, 0x08));  // Capcom, 16.0 MBit
  PutFile("D.GB", TitledRom("BBB", 131072, 0x33));   // Nintendo Super Gameboy Pak, 1.00 MBit
  TestMachine m({"l", roms_.path()});
  m.PushKeys(std::string(1, GetParam().key));
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(RowNames(ListingLines()), GetParam().order);
  // One column more than the echo is read, so that the space after it proves the text ends there.
  // For "File name" that is 9 + 1 = 10 columns, 56 to 65.
  EXPECT_EQ(m.TextAt(56, 9, static_cast<int>(std::string(GetParam().echo).size()) + 1),
            std::string(GetParam().echo) + " ");
  EXPECT_EQ(m.script().keys_left(), 0u);
}

// The title order follows from AAA, BBB, CCC, DDD being in B, D, C, A. For the licensee, Capcom
// and Konami come first, and Nintendo stands before Nintendo Super Gameboy Pak because a name
// sorts ahead of a longer one that begins with it. By size the order is 0.25, 1.00, 4.00 and 16.0.
INSTANTIATE_TEST_SUITE_P(Keys, CreateListingKeyTest,
                         ::testing::Values(KeyCase{"F", 'F', "File name", {"A", "B", "C", "D"}},
                                           KeyCase{"f", 'f', "File name", {"A", "B", "C", "D"}},
                                           KeyCase{"T", 'T', "ROM Title", {"B", "D", "C", "A"}},
                                           KeyCase{"t", 't', "ROM Title", {"B", "D", "C", "A"}},
                                           KeyCase{"L", 'L', "Licensee", {"C", "B", "A", "D"}},
                                           KeyCase{"l", 'l', "Licensee", {"C", "B", "A", "D"}},
                                           KeyCase{"M", 'M', "MegaBit", {"B", "D", "A", "C"}},
                                           KeyCase{"m", 'm', "MegaBit", {"B", "D", "A", "C"}}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                           // The suffix keeps test names from differing in case alone: F gives
                           // FUpper and f gives fLower. The comparison works because capital
                           // letters come before 'a' in ASCII.
                           return std::string(info.param.name) +
                                  (info.param.key >= 'a' ? "Lower" : "Upper");
                         });

struct DirectoryCase {
  const char* name;
  // How argument 2 names the image directory; "" means: run inside it.
  std::string suffix;
  // This flag decides whether the directory argument is left out. The empty suffix cannot tell,
  // since the Plain case has one too and still passes the full path.
  bool from_inside;
  friend void PrintTo(const DirectoryCase& c, std::ostream* out) { *out << c.name; }
};

class CreateListingDirectoryTest : public CreateListingTest,
                                   public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(CreateListingDirectoryTest, ListsTheSameImagesHoweverTheDirectoryIsNamed) {
  PutFile("B.GB", TitledRom("BETA", 32768, 0x01));
  PutFile("A.GB", TitledRom("ALPHA", 32768, 0x01));
  PutFile("NOTE.TXT", "text");
  std::string listing_path = ListingPath();
  std::vector<std::string> arguments = {"l", roms_.path() + GetParam().suffix};
  // Declared out here so that the change of directory outlasts the if block and still holds while
  // the command runs. It ends with the test body, before the fixture's own directories are
  // destroyed.
  std::optional<ScopedChdir> inside;
  if (GetParam().from_inside) {
    arguments = {"l"};
    inside.emplace(roms_.path());
    // The listing goes to the current directory, which is now the image directory. ListingLines()
    // would still look in cwd_, so the file is read by this path further down.
    listing_path = roms_.File(ListingName);
  }
  TestMachine m(arguments);
  m.PushKeys("t");
  EXPECT_EQ(RunZobrix(m), 0);
  const std::vector<std::string> lines = TextLines(ReadFile(listing_path));
  // The listing file, present in the surveyed directory during the
  // passes, is not among the rows.
  EXPECT_EQ(RowNames(lines), (std::vector<std::string>{"A", "B"}));
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[12], std::string(26, ' ') + "2 Gameboy Games Listed" + std::string(22, ' '));
}

// The table is built in a function because its Windows rows need an #if, and a preprocessor
// directive inside the arguments of a macro such as INSTANTIATE_TEST_SUITE_P is undefined
// behaviour.
std::vector<DirectoryCase> DirectoryCases() {
  std::vector<DirectoryCase> cases = {{"Plain", "", false},
                                      {"TrailingSlash", "/", false},
                                      {"TwoTrailingSlashes", "//", false},
                                      {"EmptyMeansCurrent", "", true}};
#if defined(_WIN32)
  // Windows separates with either slash.
  cases.push_back({"TrailingBackslash", "\\", false});
  cases.push_back({"TwoTrailingBackslashes", "\\\\", false});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Arguments, CreateListingDirectoryTest,
                         ::testing::ValuesIn(DirectoryCases()),
                         [](const ::testing::TestParamInfo<DirectoryCase>& info) {
                           return info.param.name;
                         });

TEST_F(CreateListingTest, NeverListsAFileNamedLikeTheListing) {
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  // A complete image that would earn a row by its content, so only its name can keep it out. The
  // lower case shows that the match ignores case, and it lies in the surveyed directory, apart
  // from the listing being written.
  PutFile("zoblist.doc", TitledRom("HIDDEN ROM", 32768, 0x01));
  TestMachine m({"l", roms_.path()});
  m.PushKeys("f");
  RunZobrix(m);
  EXPECT_EQ(RowNames(ListingLines()), (std::vector<std::string>{"GAME"}));
}

// The search passes over hidden files as each host marks them: on POSIX a
// name with a leading dot; on Windows the file's own hidden or system
// attribute, while a leading dot is only part of a name.
TEST_F(CreateListingTest, HiddenFilesAreNotListed) {
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  PutFile(".dotted.gb", TitledRom("DOTTED", 32768, 0x01));
#if defined(_WIN32)
  PutFile("HIDDEN.GB", TitledRom("HIDDEN", 32768, 0x01));
  PutFile("SYSTEM.GB", TitledRom("SYSTEM", 32768, 0x01));
  AddAttributes(roms_.File("HIDDEN.GB"), FILE_ATTRIBUTE_HIDDEN);
  AddAttributes(roms_.File("SYSTEM.GB"), FILE_ATTRIBUTE_SYSTEM);
  // A leading dot is only part of the name: the file is listed unless the
  // system gives it the hidden attribute (Wine does for such names). The
  // dot is no extension's: the column holds the first 8 characters.
  std::vector<std::string> listed = {"GAME"};
  if (!HasAnyAttribute(roms_.File(".dotted.gb"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) {
    // It goes in front because the rows are sorted by file name and a dot (0x2E) comes before G
    // (0x47).
    listed.insert(listed.begin(), ".dotted.");
  }
#else
  const std::vector<std::string> listed = {"GAME"};
#endif
  TestMachine m({"l", roms_.path()});
  m.PushKeys("f");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(RowNames(ListingLines()), listed);
}

TEST_F(CreateListingTest, ReplacesAnOldListingInTheCurrentDirectoryWithoutListingIt) {
  // The old listing is itself a valid image, so if the survey took it in, a second row would give
  // it away. Plain text would be passed over anyway and prove nothing.
  WriteFile(ListingPath(), TitledRom("OLD LISTING", 32768, 0x01));
  WriteFile(cwd_.File("GAME.GB"), TitledRom("GAME", 32768, 0x01));
  TestMachine m({"l", "."});
  m.PushKeys("f");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(RowNames(ListingLines()), (std::vector<std::string>{"GAME"}));
  // Written in the current directory only.
  EXPECT_FALSE(PathExists(roms_.File(ListingName)));
}

TEST_F(CreateListingTest, DirectoryWithoutImagesLeavesNoListing) {
  PutFile("README", "hello");
  // Long enough to hold a cartridge header but with only zeros in it, while README is too short
  // for one: two different ways of being no image.
  PutFile("DATA.BIN", std::string(4096, '\0'));
  TestMachine m({"l", roms_.path()});
  m.PushKeys("t");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_FALSE(PathExists(ListingPath()));
  // The directory must be quite empty, which also rules out a temporary file left behind.
  EXPECT_EQ(ListDirectory(cwd_.path()), std::vector<std::string>{});
  // The classification pass alone filled the bar.
  EXPECT_EQ(m.TextAt(5, 11, 26), SearchingLabel);
  // By the step count of the meter test, two files start at 6 steps and each file that is no image
  // takes 2 away: 1/4 is 25 %, then 2/2 is 100 %.
  EXPECT_EQ(m.TextAt(52, 13, 3), "100");
  EXPECT_EQ(m.CursorColumn(), 1);
  EXPECT_EQ(m.CursorRow(), 14);
}

TEST_F(CreateListingTest, ReadOnlyListingStaysAsItWas) {
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  WriteFile(ListingPath(), "kept listing");
  MakeReadOnly(ListingPath());
  TestMachine m({"l", roms_.path()});
  m.PushKeys("t");
  // A listing that cannot be created is reported on the screen and the run still ends with 0 and
  // no runtime error, unlike the disk that fills up during writing, which ends with 101.
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(ReadFile(ListingPath()), "kept listing");
  ExpectStillReadOnly(ListingPath());
  EXPECT_EQ(m.TextAt(1, 10, 28), "ERROR: File creation error! ");
  EXPECT_EQ(m.AttributeAt(1, 10), LightGreenOnBlack);
  EXPECT_EQ(m.CursorRow(), 11);
  EXPECT_EQ(m.RuntimeErrorReport(), "");
}

TEST_F(CreateListingTest, ListsEveryImageOfAVeryLargeDirectory) {
  constexpr int Count = 8200;
  for (int i = 0; i < Count; ++i) {
    char name[16];
    char title[16];
    // Titles run against the file names, so the sort has work to do.
    std::snprintf(name, sizeof name, "R%05d.GB", i);
    // File R00000 gets title T08199 and R08199 gets T00000, so sorting by title must reverse the
    // file names. The zero padding to five digits makes text order and number order agree.
    std::snprintf(title, sizeof title, "T%05d", Count - 1 - i);
    PutFile(name, TitledRom(title, 820, 0x01));
  }
  TestMachine m({"l", roms_.path()});
  m.PushKeys("t");
  EXPECT_EQ(RunZobrix(m), 0);
  const std::vector<std::string> lines = ListingLines();
  const std::vector<std::string> names = RowNames(lines);
  ASSERT_EQ(names.size(), static_cast<std::size_t>(Count));
  EXPECT_EQ(names.front(), "R08199");
  EXPECT_EQ(names.back(), "R00000");
  // The last line is the closing rule of hyphens, so the count is the one before it.
  EXPECT_EQ(lines[lines.size() - 2],
            std::string(26, ' ') + "8200 Gameboy Games Listed" + std::string(22, ' '));
  EXPECT_EQ(m.TextAt(52, 13, 3), "100");
}

TEST_F(CreateListingTest, FileBeyondFourGibibytesIsPassedOver) {
  // A ROM's header at its start, then a hole up to 4 GiB + 1 bytes: no
  // image, and no reason to stop the listing.
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  PutFile("HUGE.GB", TitledRom("HUGE", 32768, 0x01));
  // The constant must be 64 bits wide before the shift, since shifting a 32-bit int by 32 is
  // undefined. The size is one that 32 bits cannot hold: cut down to them it would read as 1.
  // Where the file cannot be grown, GTEST_SKIP leaves the test at once.
  if (!GrowWithoutWriting(roms_.File("HUGE.GB"), (std::uint64_t{1} << 32) + 1)) {
    GTEST_SKIP() << "no sparse file of 4 GiB here";
  }
  TestMachine m({"l", roms_.path()});
  m.PushKeys("f");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(m.RuntimeErrorReport(), "");
  const std::vector<std::string> rows = ListingRows(ListingLines());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].substr(0, 12), "GAME     GB ");
}

TEST_F(CreateListingTest, TruncatedImageBehindACopierHeaderStillGetsItsRow) {
  // 830 bytes: the logo is whole, the title only in part, the licensee
  // code beyond the end.
  PutFile("SHORT.GB", WithCopierHeader(TitledRom("SHORTTITLEXYZ", 32768, 0x01)).substr(0, 830));
  TestMachine m({"l", roms_.path()});
  m.PushKeys("f");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(m.RuntimeErrorReport(), "");
  const std::vector<std::string> rows = ListingRows(ListingLines());
  ASSERT_EQ(rows.size(), 1u);
  // The copier header takes 512 of the 830 bytes, which leaves 318 of the ROM. The title starts at
  // 0x134 = 308, so 10 of its characters remain: SHORTTITLE without XYZ. The missing licensee code
  // shows as <Unknown>.
  EXPECT_EQ(rows[0], "SHORT    GB    SHORTTITLE            <Unknown>                    0.25 MBit");
}

}  // namespace
}  // namespace zobrix::testing
