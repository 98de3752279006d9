// Tests of the listing command run whole on the test machine.
#include "report/create_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "rom_builder.h"
#include "shell/screens/screen_image.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zobrix {
namespace {

using testing::ListDirectory;
using testing::PathExists;
using testing::ReadFile;
using testing::ScopedChdir;
using testing::TempDir;
using testing::TitledRom;
using testing::WriteFile;
using tools::BuildRom;
using tools::RomRecipe;
using tools::WithCopierHeader;

constexpr char ListingName[] = "ZOBLIST.DOC";
constexpr char SearchingLabel[] = "Searching for Gameboy ROMS";
constexpr char WritingLabel[] = "Writing Gameboy Files";
constexpr std::uint8_t LightGreenOnBlack = 0x0A;

// The lines of a text file whose lines all end in CR LF.
std::vector<std::string> TextLines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t end = content.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "line without CR LF at the end of the file";
      lines.push_back(content.substr(start));
      break;
    }
    lines.push_back(content.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string JoinLines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The rows between the column header's rule and the footer's rule.
std::vector<std::string> ListingRows(const std::vector<std::string>& lines) {
  if (lines.size() < 12) return {};
  return std::vector<std::string>(lines.begin() + 9, lines.end() - 3);
}

// The first word of each row, that is of its file-name column.
std::vector<std::string> RowNames(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const std::string& row : ListingRows(lines)) names.push_back(row.substr(0, row.find(' ')));
  return names;
}

const std::string Hyphens77(77, '-');

class CreateListingTest : public ::testing::Test {
 protected:
  // Five files, two of them images, in this search order.
  void PutFiveFilesTwoImages() {
    PutFile("A.TXT", std::string(1000, 'a'));
    PutFile("B.GB", TitledRom("B", 32768, 0x01));
    PutFile("C.TXT", std::string(1000, 'c'));
    PutFile("D.GB", TitledRom("D", 32768, 0x01));
    PutFile("E.TXT", std::string(1000, 'e'));
  }
  std::string ListingPath() const { return cwd_.File(ListingName); }
  std::vector<std::string> ListingLines() const { return TextLines(ReadFile(ListingPath())); }
  void PutFile(const std::string& name, const std::string& bytes) {
    WriteFile(roms_.File(name), bytes);
  }

  TempDir cwd_;
  ScopedChdir in_cwd_{cwd_.path()};
  TempDir roms_;
};

TEST_F(CreateListingTest, WritesTheListingFileLineByLine) {
  PutFile("TETRIS.GB", TitledRom("TETRIS", 32768, 0x01));
  PutFile("zelda.gbc", WithCopierHeader(TitledRom("ZELDA", 65536, 0x33)));
  PutFile("README", "not an image\n");
  PutFile("POKEMON.RED.GB", TitledRom("POKEMON RED", 131072, 0x01));
  PutFile("VERYLONGNAME.GBCX", TitledRom("ABCDEFGHIJKLMNOP", 1048576, 0xFF));
  PutFile("NOTITLE", TitledRom("", 820, 0xA4));
  PutFile("NOTES.TXT", std::string(2000, 'x'));

  TestMachine m({"l", roms_.path()});
  m.PushKeys("t");
  EXPECT_EQ(RunZobrix(m), 0);

  const std::string content = ReadFile(ListingPath());
  const std::vector<std::string> lines = TextLines(content);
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
  const std::string logo = JoinLines({
      "                     _____  ___  ____  ____    _ __  __",
      "                     |_  / / _ \\ | _ \\ | _ \\  | |\\ \\/ /",
      "                      / / | | | ||   / |   /  | | \\  /",
      "                     / /_ | |_| || _ \\ | |\\ \\ | | /  \\",
      "                     |___| \\___/ |___/ |_| \\_\\|_|/_/\\_\\",
  });
  EXPECT_EQ(content, logo + after_logo);
}

TEST_F(CreateListingTest, HeaderLinesPlaceTheirWordsOverTheColumns) {
  PutFile("TETRIS.GB", TitledRom("TETRIS", 32768, 0x01));
  TestMachine m({"l", roms_.path()});
  m.PushKeys("f");
  RunZobrix(m);
  const std::vector<std::string> lines = ListingLines();
  ASSERT_EQ(lines.size(), 13u);
  const std::string& header = lines[7];
  const std::string& rule = lines[8];
  ASSERT_EQ(header.size(), 77u);
  ASSERT_EQ(rule.size(), 77u);
  // Columns count from 1.
  EXPECT_EQ(header.find("FILENAME") + 1, 3u);
  EXPECT_EQ(header.find("GAMEBOY ROM TITLE") + 1, 17u);
  EXPECT_EQ(header.find("LICENSEE") + 1, 47u);
  EXPECT_EQ(header.find("MEGABIT(S)") + 1, 68u);
  const std::vector<std::pair<int, int>> runs = {{1, 12}, {16, 34}, {38, 63}, {67, 77}};
  std::string expected_rule(77, ' ');
  for (auto [from, to] : runs) {
    for (int column = from; column <= to; ++column) expected_rule[column - 1] = '-';
  }
  EXPECT_EQ(rule, expected_rule);
  // The licensee and megabits of a row begin where their runs begin.
  const std::string& row = lines[9];
  ASSERT_EQ(row.size(), 75u);
  EXPECT_EQ(row.substr(37, 8), "Nintendo");
  EXPECT_EQ(row.substr(66), "0.25 MBit");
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
    const std::size_t indent = (i == 2) ? 22 : 21;
    EXPECT_EQ(line.find_first_not_of(' '), indent) << "line " << i + 1;
    EXPECT_LE(line.size(), 55u) << "line " << i + 1;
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
  EXPECT_EQ(m.TextAt(56, 9, static_cast<int>(std::string(GetParam().echo).size()) + 1),
            std::string(GetParam().echo) + " ");
  EXPECT_EQ(m.script().keys_left(), 0u);
}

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
                           return std::string(info.param.name) +
                                  (info.param.key >= 'a' ? "Lower" : "Upper");
                         });

TEST_F(CreateListingTest, IgnoresExtendedAndOtherKeysUntilAChoice) {
  PutFile("A.GB", TitledRom("BBB", 32768, 0x01));
  PutFile("B.GB", TitledRom("AAA", 32768, 0xA4));
  TestMachine m({"l", roms_.path()});
  // Right arrow and Shift+F1 carry the codes of M and T as scan codes.
  m.PushKey(ExtendedKey(scan::Right));
  m.PushKey(ExtendedKey(0x54));
  m.PushKeys("x1 \r");
  m.PushKey(CharKey(keys::Backspace));
  m.PushKeys("tF");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(RowNames(ListingLines()), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(m.TextAt(56, 9, 10), "ROM Title ");
  // The wait ended at the t; the F was never read.
  EXPECT_EQ(m.script().keys_left(), 1u);
}

struct DirectoryCase {
  const char* name;
  // How argument 2 names the image directory; "" means: run inside it.
  std::string suffix;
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
  std::optional<ScopedChdir> inside;
  if (GetParam().from_inside) {
    arguments = {"l"};
    inside.emplace(roms_.path());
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

INSTANTIATE_TEST_SUITE_P(Arguments, CreateListingDirectoryTest,
                         ::testing::Values(DirectoryCase{"Plain", "", false},
                                           DirectoryCase{"TrailingSlash", "/", false},
                                           DirectoryCase{"TwoTrailingSlashes", "//", false},
                                           DirectoryCase{"EmptyMeansCurrent", "", true}),
                         [](const ::testing::TestParamInfo<DirectoryCase>& info) {
                           return info.param.name;
                         });

TEST_F(CreateListingTest, NeverListsAFileNamedLikeTheListing) {
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  PutFile("zoblist.doc", TitledRom("HIDDEN ROM", 32768, 0x01));
  TestMachine m({"l", roms_.path()});
  m.PushKeys("f");
  RunZobrix(m);
  EXPECT_EQ(RowNames(ListingLines()), (std::vector<std::string>{"GAME"}));
}

TEST_F(CreateListingTest, ReplacesAnOldListingInTheCurrentDirectoryWithoutListingIt) {
  WriteFile(ListingPath(), TitledRom("OLD LISTING", 32768, 0x01));
  WriteFile(cwd_.File("GAME.GB"), TitledRom("GAME", 32768, 0x01));
  TestMachine m({"l", "."});
  m.PushKeys("f");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(RowNames(ListingLines()), (std::vector<std::string>{"GAME"}));
  // Written in the current directory only.
  EXPECT_FALSE(PathExists(roms_.File(ListingName)));
}

TEST_F(CreateListingTest, EmptyDirectoryEndsWithAConsoleMessage) {
  const std::string missing = roms_.File("no-such-directory");
  mkdir(roms_.File("subdirectory").c_str(), 0700);
  PutFile(".hidden.gb", TitledRom("HIDDEN", 32768, 0x01));
  for (const std::string& directory : {roms_.path(), missing}) {
    SCOPED_TRACE(directory);
    TestMachine m({"l", directory});
    m.PushKeys("t");
    EXPECT_EQ(RunZobrix(m), 0);
    EXPECT_EQ(m.WrittenBeforeTakeover(), "No Gameboy files in directory!\n");
    // The screen was never cleared or drawn, and no key was asked for.
    EXPECT_FALSE(m.taken_over());
    EXPECT_EQ(m.script().keys_left(), 1u);
    EXPECT_FALSE(PathExists(ListingPath()));
  }
}

TEST_F(CreateListingTest, DirectoryWithoutImagesLeavesNoListing) {
  PutFile("README", "hello");
  PutFile("DATA.BIN", std::string(4096, '\0'));
  TestMachine m({"l", roms_.path()});
  m.PushKeys("t");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_FALSE(PathExists(ListingPath()));
  EXPECT_EQ(ListDirectory(cwd_.path()), std::vector<std::string>{});
  // The classification pass alone filled the bar.
  EXPECT_EQ(m.TextAt(5, 11, 26), SearchingLabel);
  EXPECT_EQ(m.TextAt(52, 13, 3), "100");
  EXPECT_EQ(m.CursorColumn(), 1);
  EXPECT_EQ(m.CursorRow(), 14);
}

TEST_F(CreateListingTest, EscAbortsBeforeAnythingIsWritten) {
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  WriteFile(ListingPath(), "an older listing");
  TestMachine m({"l", roms_.path()});
  m.PushKey(CharKey(keys::Escape));
  m.PushKeys("t");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(ReadFile(ListingPath()), "an older listing");
  EXPECT_EQ(m.TextAt(56, 9, 9), "Aborting ");
  EXPECT_EQ(m.AttributeAt(56, 9), LightGreenOnBlack);
  EXPECT_EQ(m.RowText(10), std::string(80, ' '));
  EXPECT_EQ(m.CursorColumn(), 1);
  EXPECT_EQ(m.CursorRow(), 11);
  EXPECT_EQ(m.script().keys_left(), 1u);
}

TEST_F(CreateListingTest, ReadOnlyListingStaysAsItWas) {
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  WriteFile(ListingPath(), "kept listing");
  ASSERT_EQ(chmod(ListingPath().c_str(), 0444), 0);
  TestMachine m({"l", roms_.path()});
  m.PushKeys("t");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(ReadFile(ListingPath()), "kept listing");
  EXPECT_EQ(testing::FileMode(ListingPath()), 0444u);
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
  EXPECT_EQ(lines[lines.size() - 2],
            std::string(26, ' ') + "8200 Gameboy Games Listed" + std::string(22, ' '));
  EXPECT_EQ(m.TextAt(52, 13, 3), "100");
}

TEST_F(CreateListingTest, FileBeyondFourGibibytesIsPassedOver) {
  // A ROM's header at its start, then a hole up to 4 GiB + 1 bytes: no
  // image, and no reason to stop the listing.
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  PutFile("HUGE.GB", TitledRom("HUGE", 32768, 0x01));
  if (::truncate(roms_.File("HUGE.GB").c_str(), (off_t{1} << 32) + 1) != 0) {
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
  EXPECT_EQ(rows[0], "SHORT    GB    SHORTTITLE            <Unknown>                    0.25 MBit");
}

// Records every percentage the progress meter shows while the command
// works, with the label beside it. The page is looked at after each change;
// a meter is drawn row by row, so a state counts once its bottom row (with
// the percentage) is there, and a new label counts with the next
// percentage.
class MeterWatch {
 public:
  explicit MeterWatch(const TestMachine& machine) : machine_(machine) {}
  void Look() {
    if (machine_.CharAt(1, 11) != 0xDA || machine_.CharAt(1, 13) != 0xC0) return;
    const std::string percent = machine_.TextAt(52, 13, 3);
    if (percent == last_percent_) return;
    last_percent_ = percent;
    const std::string top = machine_.TextAt(5, 11, 54);
    states.push_back(top.substr(0, top.find(" \xDA")) + " " + percent);
  }
  std::vector<std::string> states;

 private:
  const TestMachine& machine_;
  std::string last_percent_;
};

TEST_F(CreateListingTest, ProgressFillsOneBarOverTheThreePasses) {
  PutFiveFilesTwoImages();
  TestMachine m({"l", roms_.path()});
  MeterWatch watch(m);
  m.WatchPage([&watch] { watch.Look(); });
  m.PushKeys("f");
  EXPECT_EQ(RunZobrix(m), 0);
  const std::string searching = std::string(SearchingLabel) + " ";
  const std::string writing = std::string(WritingLabel) + " ";
  // Steps total falls from 15 to 13, 11 and 9 at the other files; the
  // step limit is 11; the record pass takes done/total to 7/10 and 9/11,
  // the two rows to 10/11 and 11/11.
  EXPECT_EQ(watch.states,
            (std::vector<std::string>{searching + "  8", searching + " 15", searching + " 27",
                                      searching + " 36", searching + " 56", searching + " 70",
                                      searching + " 82", writing + " 91", writing + "100"}));
}

// A disk that fills up after a number of bytes of the listing file (the
// one file a listing writes: its replacement's temporary file).
class FullListingDisk : public SysCalls {
 public:
  explicit FullListingDisk(std::size_t room) : room_(room) {}
  int OpenAt(int dir_fd, const char* path, int flags, mode_t mode) override {
    const int fd = SysCalls::OpenAt(dir_fd, path, flags, mode);
    if (fd >= 0 && (flags & (O_CREAT | O_TMPFILE)) != 0) listing_fd_ = fd;
    return fd;
  }
  ssize_t Write(int fd, const void* data, size_t count) override {
    if (fd != listing_fd_) return SysCalls::Write(fd, data, count);
    if (used_ == room_) {
      errno = ENOSPC;
      return -1;
    }
    const ssize_t wrote = SysCalls::Write(fd, data, std::min(count, room_ - used_));
    if (wrote > 0) used_ += static_cast<std::size_t>(wrote);
    return wrote;
  }
  int Close(int fd) override {
    if (fd == listing_fd_) listing_fd_ = -1;
    return SysCalls::Close(fd);
  }

 private:
  std::size_t room_;
  std::size_t used_ = 0;
  int listing_fd_ = -1;
};

TEST_F(CreateListingTest, FullDiskLeavesTheMeterAtTheLastRowWritten) {
  // The example of the test above. The listing's head is 488 bytes (five
  // logo lines of 55, 55, 54, 54 and 55 characters, the version line of
  // 43, an empty line, the column header and its rule of 77, each with
  // CR LF); a row is 75 + 2. Room for the head and one row: the meter
  // after that row, 10/11 = 91 %. One byte less: still the meter of the
  // record pass, 9/11 = 82 %.
  PutFiveFilesTwoImages();
  const std::pair<std::size_t, std::string> cases[] = {
      {565, std::string(WritingLabel) + "  91"},
      {564, std::string(SearchingLabel) + "  82"},
  };
  for (const auto& [room, state] : cases) {
    FullListingDisk disk(room);
    TestMachine m({"l", roms_.path()}, disk);
    m.PushKeys("f");
    EXPECT_EQ(RunZobrix(m), 101) << room;
    const std::string top = m.TextAt(5, 11, 54);
    EXPECT_EQ(top.substr(0, top.find(" \xDA")) + " " + m.TextAt(52, 13, 3), state) << room;
  }
}

struct PromptCell {
  std::string text;
  std::uint8_t colour;
};

TEST_F(CreateListingTest, PromptIsWrittenInItsPiecesAndColours) {
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  TestMachine m({"l", roms_.path()});
  m.PushKeys("m");
  RunZobrix(m);
  const std::vector<PromptCell> pieces = {{"Which sorting method ", 7},
                                          {"(", 8},
                                          {"F", 15},
                                          {")", 8},
                                          {"ile", 7},
                                          {"/(", 8},
                                          {"T", 15},
                                          {")", 8},
                                          {"itle", 7},
                                          {"/(", 8},
                                          {"L", 15},
                                          {")", 8},
                                          {"icensee", 7},
                                          {"/(", 8},
                                          {"M", 15},
                                          {")", 8},
                                          {"Bit", 7},
                                          {": ", 8}};
  int column = 1;
  std::string prompt;
  for (const PromptCell& piece : pieces) {
    for (char c : piece.text) {
      EXPECT_EQ(m.CharAt(column, 9), static_cast<std::uint8_t>(c)) << "column " << column;
      EXPECT_EQ(m.AttributeAt(column, 9), piece.colour) << "column " << column;
      ++column;
    }
    prompt += piece.text;
  }
  EXPECT_EQ(prompt, "Which sorting method (F)ile/(T)itle/(L)icensee/(M)Bit: ");
  EXPECT_EQ(column, 56);
  // The answer stands where the cursor waited, in light green; the rest of
  // the row was cleared in that colour.
  EXPECT_EQ(m.TextAt(56, 9, 7), "MegaBit");
  for (int c = 56; c <= 80; ++c) {
    EXPECT_EQ(m.AttributeAt(c, 9), LightGreenOnBlack) << "column " << c;
  }
  EXPECT_EQ(m.TextAt(63, 9, 18), std::string(18, ' '));
}

TEST_F(CreateListingTest, FinalScreenShowsTheFullMeterBelowTheAnswer) {
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  TestMachine m({"l", roms_.path()});
  m.PushKeys("l");
  EXPECT_EQ(RunZobrix(m), 0);
  const ScreenImage& usage = UsageScreenImage();
  for (int row = 1; row <= 6; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const std::size_t offset = ((row - 1) * 80 + (column - 1)) * 2;
      ASSERT_EQ(m.CharAt(column, row), usage[offset]) << column << "," << row;
      ASSERT_EQ(m.AttributeAt(column, row), usage[offset + 1]) << column << "," << row;
    }
  }
  EXPECT_EQ(m.TextAt(1, 9, 63), "Which sorting method (F)ile/(T)itle/(L)icensee/(M)Bit: Licensee");
  EXPECT_EQ(m.RowText(10), std::string(80, ' '));
  EXPECT_EQ(m.TextAt(1, 11, 27), "\xDA\xC4\xBF Writing Gameboy Files \xDA");
  EXPECT_EQ(m.CharAt(58, 11), 0xBF);
  EXPECT_EQ(m.TextAt(3, 12, 54), std::string(54, '\xB2'));
  EXPECT_EQ(m.TextAt(52, 13, 4), "100%");
  EXPECT_EQ(m.AttributeAt(55, 13), 0x0F);
  EXPECT_EQ(m.CursorColumn(), 1);
  EXPECT_EQ(m.CursorRow(), 14);
  // The exit clean-up shows the cursor again.
  EXPECT_TRUE(m.page().CursorVisible());
}

TEST_F(CreateListingTest, HelpSwitchShowsTheHelpPageOnly) {
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  for (const char* help : {"?", "/h", "Help"}) {
    SCOPED_TRACE(help);
    TestMachine m({"l", help});
    m.PushKeys("t");
    EXPECT_EQ(RunZobrix(m), 0);
    EXPECT_EQ(m.script().keys_left(), 1u);
    EXPECT_FALSE(PathExists(ListingPath()));
  }
}

TEST_F(CreateListingTest, ListingOnTheCdromDriveIsRefused) {
  PutFile("GAME.GB", TitledRom("GAME", 32768, 0x01));
  TestMachine m({"l", roms_.path()});
  m.SetCdromDriveLetter('C');
  m.PushKeys("t");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_FALSE(PathExists(ListingPath()));
  const std::string message = "ERROR: Can't create/modify \"ZOBLIST.DOC\" on CD-ROM Drive";
  EXPECT_EQ(m.TextAt(1, 9, static_cast<int>(message.size())), message);
}

}  // namespace
}  // namespace zobrix
