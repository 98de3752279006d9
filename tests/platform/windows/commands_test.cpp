// Whole commands in-process on the Windows file layer: r, a, c, e, p and i
// on images from tests/data/roms, the bytes they write and the attributes
// every command leaves.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>

#include <cstdint>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/windows/scratch_folder.h"
#include "platform/windows/wide_text.h"
#include "support/case_names.h"
#include "support/file_contents.h"
#include "support/reporting_test_machine.h"
#include "support/working_folder.h"

namespace zobrix::windows {
namespace {

using testing::AttributesOfPath;
using testing::ReadWholeFile;
using testing::ReportingTestMachine;
using testing::ScratchFolder;
using testing::TemporaryFilesIn;
using testing::Utf8Path;

using testing::WriteWholeFile;

constexpr DWORD ReadOnlyHiddenSystem =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

std::string TestImage(const char* name) {
  const std::optional<std::string> bytes =
      ReadWholeFile(windows::WideFromUtf8(std::string(ZOBRIX_TEST_DATA_DIR) + "/roms/" + name));
  EXPECT_TRUE(bytes) << name;
  return bytes.value_or(std::string());
}

// The DOS bits the file has on the disk. Wine reports the archive bit for
// every regular file and cannot clear it, so only read-only, hidden and
// system tell what a command did to a file's attributes there.
std::uint8_t DosBitsOnDisk(const std::wstring& path) {
  return static_cast<std::uint8_t>(AttributesOfPath(path) & ReadOnlyHiddenSystem);
}

// The global checksum of a plain image: the sum of every byte but the two
// that hold it.
std::uint16_t GlobalChecksumOf(const std::string& image) {
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < image.size(); ++i) {
    if (i != 0x14E && i != 0x14F)
      sum = static_cast<std::uint16_t>(sum + static_cast<std::uint8_t>(image[i]));
  }
  return sum;
}

std::string WithGlobalChecksum(std::string image, std::uint16_t value) {
  image[0x14E] = static_cast<char>(value >> 8);
  image[0x14F] = static_cast<char>(value & 0xFF);
  return image;
}

// Where two images first differ, for a short failure message; "same".
std::string FirstDifference(const std::optional<std::string>& got, const std::string& expected) {
  if (!got) return "no file";
  if (*got == expected) return "same";
  if (got->size() != expected.size()) {
    return "size " + std::to_string(got->size()) + " instead of " + std::to_string(expected.size());
  }
  std::size_t offset = 0;
  while ((*got)[offset] == expected[offset]) ++offset;
  return "byte " + std::to_string(offset) + " differs";
}

// A run of the program on the Windows machine, and what it left.
int RunCommand(std::vector<std::string> arguments, const std::string& keys = {}) {
  ReportingTestMachine machine(std::move(arguments));
  machine.PushKeys(keys);
  const int code = RunZobrix(machine);
  EXPECT_EQ(machine.StandardError(), "");
  // The run's work file is gone once the run has ended.
  const std::string work_file = machine.files().HostFileOf("C:\\ZOBRIX\xFF\xFF.$$$");
  EXPECT_FALSE(work_file.empty());
  EXPECT_EQ(AttributesOfPath(windows::WideFromUtf8(work_file)), INVALID_FILE_ATTRIBUTES);
  return code;
}

struct RestoringCase {
  const char* name;
  friend void PrintTo(const RestoringCase& c, std::ostream* out) { *out << c.name; }
  const char* command;
  std::string (*input)(const std::string& image);
  std::string (*expected)(const std::string& image);
  const char* keys;
  DWORD attributes;  // the input's before the run, restored after it
};

// The copier header the add command writes: the size in 8 KiB blocks by
// its table, then 511 zero bytes.
std::string CopierHeaderFor(std::size_t size) {
  std::string header(512, '\0');
  std::uint8_t blocks = 0;
  if (size < 65536) {
    blocks = 4;
  } else if (size < 1048576) {
    blocks = static_cast<std::uint8_t>(size < 131072   ? 8
                                       : size < 262144 ? 16
                                       : size < 524288 ? 32
                                                       : 64);
  }
  header[0] = static_cast<char>(blocks);
  return header;
}

std::string Plain(const std::string& image) {
  return image;
}
std::string Headered(const std::string& image) {
  return CopierHeaderFor(image.size()) + image;
}
// The header checksum over ROM bytes 0x0134 to 0x014C, as the console's
// boot check computes it.
std::uint8_t HeaderChecksumOf(const std::string& image) {
  unsigned x = 0;
  for (std::size_t offset = 0x134; offset <= 0x14C; ++offset) {
    x = (x - static_cast<std::uint8_t>(image[offset]) - 1) & 0xFF;
  }
  return static_cast<std::uint8_t>(x);
}

// The title typed, padded with blanks; a header checksum that was right is
// made right again for the new title. A Color flag (80h or C0h) at 0143h
// is no part of the title: there the field is 15 bytes and the flag stays.
std::string TitledAbc(const std::string& image) {
  std::string renamed = image;
  const auto flag = static_cast<std::uint8_t>(image[0x143]);
  const std::size_t length = flag == 0x80 || flag == 0xC0 ? 15 : 16;
  renamed.replace(0x134, length, std::string("ABC") + std::string(length - 3, ' '));
  if (static_cast<std::uint8_t>(image[0x14D]) == HeaderChecksumOf(image)) {
    renamed[0x14D] = static_cast<char>(HeaderChecksumOf(renamed));
  }
  return renamed;
}

class WindowsRestoringCommandTest : public ::testing::TestWithParam<RestoringCase> {};

TEST_P(WindowsRestoringCommandTest, WritesTheImageAndRestoresTheAttributes) {
  const RestoringCase& c = GetParam();
  ScratchFolder folder(L"restoring");
  const std::string image = TestImage("libbet.gb");
  const std::wstring input = folder.PathOf(L"game.gb");
  ASSERT_TRUE(WriteWholeFile(input, c.input(image)));
  ASSERT_TRUE(::SetFileAttributesW(input.c_str(), c.attributes));
  const std::uint8_t before = DosBitsOnDisk(input);

  EXPECT_EQ(RunCommand({c.command, Utf8Path(input)}, c.keys), 0);
  EXPECT_EQ(FirstDifference(ReadWholeFile(input), c.expected(image)), "same");
  EXPECT_EQ(DosBitsOnDisk(input), before);
  EXPECT_EQ(testing::NamesInFolder(folder.path()), std::set<std::wstring>{L"game.gb"});
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WindowsRestoringCommandTest,
    ::testing::Values(
        RestoringCase{"RemoveHeader", "r", Headered, Plain, "", FILE_ATTRIBUTE_ARCHIVE},
        RestoringCase{"RemoveHeaderReadOnly", "r", Headered, Plain, "", FILE_ATTRIBUTE_READONLY},
        RestoringCase{"AddHeader", "a", Plain, Headered, "", FILE_ATTRIBUTE_ARCHIVE},
        RestoringCase{"AddHeaderReadOnlyHiddenSystem", "a", Plain, Headered, "",
                      ReadOnlyHiddenSystem},
        RestoringCase{"RenameTitle", "e", Plain, TitledAbc, "ABC\r", FILE_ATTRIBUTE_ARCHIVE},
        RestoringCase{"RenameTitleHidden", "e", Plain, TitledAbc, "ABC\r", FILE_ATTRIBUTE_HIDDEN}),
    testing::NameOfParam());

TEST(WindowsChecksumCommandTest, RepairsInPlaceAndLeavesArchiveOnly) {
  ScratchFolder folder(L"checksum");
  const std::string image = TestImage("libbet.gb");
  const std::uint16_t right = GlobalChecksumOf(image);
  const std::wstring input = folder.PathOf(L"game.gb");
  ASSERT_TRUE(WriteWholeFile(input, WithGlobalChecksum(image, right ^ 0x5A5A)));
  ASSERT_TRUE(::SetFileAttributesW(input.c_str(), ReadOnlyHiddenSystem));

  EXPECT_EQ(RunCommand({"c", Utf8Path(input)}), 0);
  EXPECT_EQ(FirstDifference(ReadWholeFile(input), WithGlobalChecksum(image, right)), "same");
  EXPECT_EQ(AttributesOfPath(input) & (ReadOnlyHiddenSystem | FILE_ATTRIBUTE_ARCHIVE),
            static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(TemporaryFilesIn(folder.path()).empty());
}

TEST(WindowsChecksumCommandTest, ARightChecksumChangesOnlyTheAttributesToArchive) {
  ScratchFolder folder(L"checksum-right");
  const std::string image = WithGlobalChecksum(TestImage("libbet.gb"), 0);
  const std::string right = WithGlobalChecksum(image, GlobalChecksumOf(image));
  const std::wstring input = folder.PathOf(L"game.gb");
  ASSERT_TRUE(WriteWholeFile(input, right));
  ASSERT_TRUE(::SetFileAttributesW(input.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

  EXPECT_EQ(RunCommand({"c", Utf8Path(input)}), 0);
  EXPECT_EQ(FirstDifference(ReadWholeFile(input), right), "same");
  EXPECT_EQ(AttributesOfPath(input) & (ReadOnlyHiddenSystem | FILE_ATTRIBUTE_ARCHIVE),
            static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

TEST(WindowsChecksumCommandTest, RepairsIntoAnOutputFileWithArchiveAndClearsTheInput) {
  ScratchFolder folder(L"checksum-output");
  const std::string image = TestImage("libbet.gb");
  const std::uint16_t right = GlobalChecksumOf(image);
  const std::string wrong = WithGlobalChecksum(image, right ^ 0x0101);
  const std::wstring input = folder.PathOf(L"game.gb");
  const std::wstring output = folder.PathOf(L"fixed.gb");
  ASSERT_TRUE(WriteWholeFile(input, wrong));
  ASSERT_TRUE(::SetFileAttributesW(input.c_str(), FILE_ATTRIBUTE_READONLY));

  EXPECT_EQ(RunCommand({"c", Utf8Path(input), Utf8Path(output)}), 0);
  EXPECT_EQ(FirstDifference(ReadWholeFile(input), wrong), "same");
  EXPECT_EQ(FirstDifference(ReadWholeFile(output), WithGlobalChecksum(image, right)), "same");
  EXPECT_NE(AttributesOfPath(output) & FILE_ATTRIBUTE_ARCHIVE, 0u);
  EXPECT_EQ(DosBitsOnDisk(output), 0);
  // The input ends with no attributes at all: read-only, hidden and system
  // are gone (the archive bit Wine keeps whatever is asked).
  EXPECT_EQ(DosBitsOnDisk(input), 0);
}

// The names the program keeps for its own files in the work folder: as a
// path the user gives, in any letter case, through the work file's DOS
// name or the folder's own path; every other name is the user's.
TEST(WindowsReservedNameTest, TheWorkFoldersRunFilesAreReservedAndNothingElse) {
  ReportingTestMachine machine;
  ScratchFolder elsewhere(L"reserved-elsewhere");
  const std::string work = machine.WorkDirectory();
  const std::string reserved[] = {
      std::string("C:\\ZOBRIX\xFF\xFF.$$$", 15), std::string("c:\\zobrix\xFF\xFF.$$$", 15),
      work + "\\run.0123456789abcdef.lock",      work + "\\RUN.0123456789ABCDEF.LOCK",
      work + "\\ZOBRIX  .0123456789abcdef.$$$",  work + "\\sub\\..\\run.0123456789abcdef.lock"};
  for (const std::string& path : reserved)
    EXPECT_TRUE(machine.files().IsReservedName(path)) << path;
  const std::string users[] = {work + "\\FIXED.GB", work + "\\run.0123456789abcdef.lock.gb",
                               Utf8Path(elsewhere.PathOf(L"run.0123456789abcdef.lock")),
                               "C:\\run.0123456789abcdef.lock"};
  for (const std::string& path : users) EXPECT_FALSE(machine.files().IsReservedName(path)) << path;
}

// The run of the work file's own name as an output: refused with run-time
// error 5 before anything is read or written.
TEST(WindowsReservedNameTest, OutputUnderTheWorkFilesNameIsRefused) {
  ScratchFolder folder(L"reserved-output");
  const std::string image = TestImage("libbet.gb");
  const std::string wrong = WithGlobalChecksum(image, GlobalChecksumOf(image) ^ 0x0101);
  const std::wstring input = folder.PathOf(L"game.gb");
  ASSERT_TRUE(WriteWholeFile(input, wrong));
  const std::string output("C:\\ZOBRIX\xFF\xFF.$$$", 15);
  ReportingTestMachine machine({"c", Utf8Path(input), output});
  EXPECT_EQ(RunZobrix(machine), 5);
  EXPECT_NE(machine.StandardError().find("run-time error 5"), std::string::npos)
      << machine.StandardError();
  EXPECT_NE(machine.StandardError().find("the name is reserved for ZOBRIX's own files"),
            std::string::npos)
      << machine.StandardError();
  EXPECT_EQ(FirstDifference(ReadWholeFile(input), wrong), "same");
  EXPECT_EQ(testing::NamesInFolder(folder.path()), std::set<std::wstring>{L"game.gb"});
  EXPECT_EQ(testing::NamesInFolder(windows::WideFromUtf8(machine.WorkDirectory())),
            std::set<std::wstring>{});
}

TEST(WindowsPatchCommandTest, PatchesAReadOnlyImageInPlaceAndLeavesNoAttributes) {
  ScratchFolder folder(L"patch");
  const std::string image = TestImage("libbet.gb");
  const std::wstring rom = folder.PathOf(L"game.gb");
  const std::wstring patch = folder.PathOf(L"fix.ips");
  ASSERT_TRUE(WriteWholeFile(rom, image));
  ASSERT_TRUE(::SetFileAttributesW(rom.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  // One record: five bytes at 0x000200.
  ASSERT_TRUE(WriteWholeFile(patch, std::string("PATCH\x00\x02\x00\x00\x05HELLOEOF", 18)));

  EXPECT_EQ(RunCommand({"p", Utf8Path(patch), Utf8Path(rom)}), 0);
  std::string expected = image;
  expected.replace(0x200, 5, "HELLO");
  EXPECT_EQ(FirstDifference(ReadWholeFile(rom), expected), "same");
  EXPECT_EQ(DosBitsOnDisk(rom), 0);
  EXPECT_TRUE(TemporaryFilesIn(folder.path()).empty());
}

TEST(WindowsInformationCommandTest, ChangesNothing) {
  ScratchFolder folder(L"information");
  const std::string image = TestImage("ucity.gbc");
  const std::wstring rom = folder.PathOf(L"city.gbc");
  ASSERT_TRUE(WriteWholeFile(rom, image));
  ASSERT_TRUE(::SetFileAttributesW(rom.c_str(), FILE_ATTRIBUTE_READONLY));
  const DWORD before = AttributesOfPath(rom);

  EXPECT_EQ(RunCommand({"i", Utf8Path(rom)}), 0);
  EXPECT_EQ(FirstDifference(ReadWholeFile(rom), image), "same");
  EXPECT_EQ(AttributesOfPath(rom), before);
  EXPECT_EQ(testing::NamesInFolder(folder.path()), std::set<std::wstring>{L"city.gbc"});
}

TEST(WindowsListingCommandTest, ListsTheImagesOfAFolderInItsListingFile) {
  ScratchFolder folder(L"listing");
  ASSERT_TRUE(WriteWholeFile(folder.PathOf(L"libbet.gb"), TestImage("libbet.gb")));
  ASSERT_TRUE(WriteWholeFile(folder.PathOf(L"ucity.gbc"), TestImage("ucity.gbc")));
  ASSERT_TRUE(WriteWholeFile(folder.PathOf(L"tobu.gb"), TestImage("tobu.gb")));
  ASSERT_TRUE(WriteWholeFile(folder.PathOf(L"README"), "not an image\n"));

  // The listing file is written in the working folder.
  ScratchFolder here(L"listing-out");
  {
    const testing::WorkingFolder working(here.path());
    EXPECT_EQ(RunCommand({"l", Utf8Path(folder.path())}, "t"), 0);
  }
  const std::optional<std::string> listing = ReadWholeFile(here.PathOf(L"ZOBLIST.DOC"));
  ASSERT_TRUE(listing);
  EXPECT_NE(listing->find("3 Gameboy Games Listed"), std::string::npos);
  // Every line ends in CR LF, on Windows as everywhere.
  std::size_t lines = 0;
  for (std::size_t at = listing->find('\n'); at != std::string::npos;
       at = listing->find('\n', at + 1)) {
    EXPECT_EQ((*listing)[at - 1], '\r') << "line " << lines;
    ++lines;
  }
  EXPECT_GT(lines, 3u);
  EXPECT_EQ(testing::NamesInFolder(here.path()), std::set<std::wstring>{L"ZOBLIST.DOC"});
  EXPECT_EQ(testing::NamesInFolder(folder.path()),
            (std::set<std::wstring>{L"README", L"libbet.gb", L"tobu.gb", L"ucity.gbc"}));
}

}  // namespace
}  // namespace zobrix::windows
