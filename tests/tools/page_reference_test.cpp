// The Linux reference of the browser tests (tools/page_reference), run as
// the browser tests run it: its page must be the screens the screen tests
// expect, its keys those the program reads from a stream, and its files
// those the real program writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys/dos_keys.h"
#include "rom_builder.h"
#include "shell/screens/screen_image.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace zobrix {
namespace {

using testing::ProgramOptions;
using testing::ProgramResult;
using testing::RunProgram;

// The JSON page parsed just far enough: the cells, the cursor, the ending.
struct ReferencePage {
  std::vector<std::uint8_t> bytes;  // character and attribute pairs, 4000
  int cursor_row = 0;
  int cursor_column = 0;
  bool cursor_visible = false;
  // Stays -1 when the page names no exit code, since NumberAfter gives -1 for a missing name; 0
  // would look like success.
  int exit_code = -1;
  std::string report;
};

// Takes the first match in the whole text, whatever object it lies in, so a name must not occur
// earlier with another meaning.
int NumberAfter(const std::string& json, const std::string& name) {
  const std::size_t at = json.find("\"" + name + "\":");
  if (at == std::string::npos) return -1;
  // The 3 covers the two quotes and the colon: for "row" the number starts 6 characters after the
  // match. stoi stops at the first character that is no digit.
  return std::stoi(json.substr(at + name.size() + 3));
}

// Flattens the nested cell arrays into one run of bytes: [[32,7],[65,10]] becomes 32, 7, 65, 10.
std::vector<std::uint8_t> ReadCells(const std::string& json) {
  std::vector<std::uint8_t> bytes;
  std::size_t at = json.find("\"cells\":[") + 9;
  // The first "]]" closes the last cell and the array together. The last number ends right there,
  // so the loop stops before it can read digits of later fields.
  const std::size_t end = json.find("]]", at);
  while (at < end) {
    const std::size_t number = json.find_first_of("0123456789", at);
    std::size_t after = 0;
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(json.substr(number), &after)));
    // stoi counts the characters it used from the number's start, so this moves just past the
    // number.
    at = number + after;
  }
  return bytes;
}

ReferencePage ParsePage(const std::string& json) {
  ReferencePage page;
  page.bytes = ReadCells(json);
  page.cursor_row = NumberAfter(json, "row");
  page.cursor_column = NumberAfter(json, "column");
  page.cursor_visible = json.find("\"visible\":true") != std::string::npos;
  page.exit_code = NumberAfter(json, "exitCode");
  const std::size_t report = json.find("\"report\":\"") + 10;
  // Runs to the last quote of the text, so the report must be the last string in the JSON. Escapes
  // inside it stay as they are written.
  page.report = json.substr(report, json.rfind('"') - report);
  return page;
}

// Builds a command line such as: folder --key A --key Enter -- e a.gb. The "--" parts the
// reference's own options from the arguments of the run it makes.
ProgramResult RunReference(const std::string& folder, const std::vector<std::string>& keys,
                           const std::vector<std::string>& arguments) {
  ProgramOptions options;
  options.arguments = {folder};
  for (const std::string& key : keys) {
    options.arguments.push_back("--key");
    options.arguments.push_back(key);
  }
  options.arguments.push_back("--");
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.program = ZOBRIX_PAGE_REFERENCE;
  return RunProgram(options);
}

// Column and row count from 1. A cell is two bytes with the character first, so with 80 columns,
// column 35 of row 11 is byte (10 * 80 + 34) * 2 = 1668. The range is not checked against the
// page.
std::string Text(const ReferencePage& page, int column, int row, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) {
    text.push_back(static_cast<char>(
        page.bytes[static_cast<std::size_t>(((row - 1) * PageColumns + column - 1 + i) * 2)]));
  }
  return text;
}

class PageReferenceTest : public ::testing::Test {
 protected:
  ReferencePage Run(const std::vector<std::string>& keys,
                    const std::vector<std::string>& arguments) {
    const ProgramResult result = RunReference(dir_.path(), keys, arguments);
    // This is the exit code of the reference itself, which is 0 even when the run it describes
    // failed; that run's code is in page.exit_code. EXPECT is used because ASSERT cannot return
    // from a function with a result.
    EXPECT_TRUE(result.exited && result.exit_code == 0) << result.errors;
    ReferencePage page = ParsePage(result.output);
    EXPECT_EQ(page.bytes.size(), static_cast<std::size_t>(PageBytes));
    return page;
  }
  void PutImage(const std::string& name) {
    testing::WriteFile(dir_.File(name), tools::BuildRom(tools::SampleRomRecipe()));
  }

  testing::TempDir dir_;
};

TEST_F(PageReferenceTest, UsageScreenIsTheUsageImageWithTheCursorAtRowTwenty) {
  const ReferencePage page = Run({}, {});
  const ScreenImage& image = UsageScreenImage();
  ASSERT_EQ(page.bytes.size(), image.size());
  // Compares the first ScreenHeadBytes only; the size check above keeps the comparison inside the
  // page.
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + ScreenHeadBytes, page.bytes.begin()));
  EXPECT_EQ(page.cursor_row, 20);
  EXPECT_EQ(page.cursor_column, 1);
  EXPECT_TRUE(page.cursor_visible);
  EXPECT_EQ(page.exit_code, 0);
  EXPECT_EQ(page.report, "");
}

TEST_F(PageReferenceTest, HelpPageHasItsHeadingInGreen) {
  const ReferencePage page = Run({}, {"i", "?"});
  EXPECT_EQ(Text(page, 1, 9, 33), " Help: Show Cartridge Information");
  // The attribute byte of row 9, column 3, the "e" of "Help"; 10 is light green on black.
  EXPECT_EQ(page.bytes[((8 * PageColumns) + 2) * 2 + 1], 10);
  EXPECT_EQ(page.exit_code, 0);
}

TEST_F(PageReferenceTest, InformationFormNamesTheImage) {
  PutImage("zobrix-sample.gb");
  const ReferencePage page = Run({}, {"i", "zobrix-sample.gb"});
  EXPECT_EQ(Text(page, 35, 11, 16), "ZOBRIX-SAMPLE.GB");
  EXPECT_EQ(Text(page, 35, 12, 13), "ZOBRIX SAMPLE");
  EXPECT_EQ(Text(page, 35, 18, 9), "No Header");
}

// The named keys are the DOS keys that the program decodes from a stream's
// escape sequences: the same title written either way.
TEST_F(PageReferenceTest, EditorKeysWriteWhatTheProgramWritesFromAStream) {
  PutImage("a.gb");
  PutImage("b.gb");
  Run({"A", "B", "C", "D", "Backspace", "ArrowLeft", "ArrowLeft", "Delete", "X", "Home", "Q", "End",
       "Z", "ArrowRight", "Enter"},
      {"e", "a.gb"});
  ProgramOptions options;
  options.arguments = {"e", "b.gb"};
  options.working_directory = dir_.path();
  options.state_home = dir_.File("state");
  // The same fifteen keys as bytes: \b is Backspace, ESC [D Left, ESC [3~ Delete, ESC OH Home, ESC
  // [F End, ESC [C Right and \r Enter.
  options.keys = "ABCD\b\x1b[D\x1b[D\x1b[3~X\x1bOHQ\x1b[FZ\x1b[C\r";
  const ProgramResult real = RunProgram(options);
  ASSERT_EQ(real.exit_code, 0) << real.errors;
  const std::string written = testing::ReadFile(dir_.File("a.gb"));
  // Two untouched images would be equal as well, so the title must first be seen to have changed.
  EXPECT_NE(written, tools::BuildRom(tools::SampleRomRecipe()));
  EXPECT_EQ(written, testing::ReadFile(dir_.File("b.gb")));
}

TEST_F(PageReferenceTest, ReadOnlyImageEndsOnErrorFiveAndStaysAsItWas) {
  PutImage("a.gb");
  testing::SetReadOnly(dir_.File("a.gb"), true);
  const ReferencePage page = Run({"N", "Enter"}, {"e", "a.gb"});
  EXPECT_EQ(page.exit_code, 5);
  // rfind from position 0 asks whether the report starts with this text; more may follow it.
  EXPECT_EQ(page.report.rfind("zobrix: run-time error 5 (access denied) on a.gb", 0), 0u)
      << page.report;
  EXPECT_EQ(testing::ReadFile(dir_.File("a.gb")), tools::BuildRom(tools::SampleRomRecipe()));
}

// A case whose keys do not fit its run would leave the browser waiting.
TEST_F(PageReferenceTest, KeysThatDoNotFitTheRunAreAFaultOfTheCase) {
  PutImage("a.gb");
  // Calls RunReference directly, because Run expects exit code 0 and a page. The editor still
  // waits for a key after the A.
  const ProgramResult too_few = RunReference(dir_.path(), {"A"}, {"e", "a.gb"});
  EXPECT_EQ(too_few.exit_code, 2);
  EXPECT_NE(too_few.errors.find("more keys"), std::string::npos) << too_few.errors;
  // The information command reads no key, so the A is left over.
  const ProgramResult too_many = RunReference(dir_.path(), {"A"}, {"i", "a.gb"});
  EXPECT_EQ(too_many.exit_code, 2);
  EXPECT_NE(too_many.errors.find("unread"), std::string::npos) << too_many.errors;
}

}  // namespace
}  // namespace zobrix
