// The pictures in docs/screens: each screen is made by the real program on
// the test machine, rendered as SVG and compared with the picture on file.
// ZOBRIX_UPDATE_SCREENSHOTS=1 writes the pictures instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/entry.h"
#include "page_svg.h"
#if defined(_WIN32)
#include "platform/windows/win32_calls.h"
#else
#include "platform/posix/sys_calls.h"
#endif
#include "platform/testing/test_machine.h"
#include "rom_builder.h"
#include "shell/progress_meter.h"
#include "shell/screen.h"
#include "shell/screens/screen_image.h"
#include "support/temp_dir.h"

namespace zobrix {
namespace {

// Runs the program inside the test process on a TestMachine, renders the page it leaves as SVG and
// compares that with the picture of the same name. The tests first assert a few texts on the page,
// so a wrong screen ends the test before update mode can write it to disk. Most pages are taken
// after the run; the open title editor has to be caught during it, through a hook on the host's
// file closing call.
constexpr std::string_view UpdateVariable = "ZOBRIX_UPDATE_SCREENSHOTS";

std::filesystem::path ScreenshotPath(std::string_view name) {
  const std::filesystem::path docs =
      std::filesystem::path(ZOBRIX_TEST_DATA_DIR) / ".." / ".." / "docs" / "screens";
  // Resolves the ".." parts by text alone: tests/data/../../docs/screens becomes docs/screens,
  // which reads better in messages.
  return (docs / (std::string(name) + ".svg")).lexically_normal();
}

bool UpdatingScreenshots() {
  // getenv needs a terminated string, which data() gives here because the view covers a whole
  // literal.
  const char* value = std::getenv(UpdateVariable.data());
  // Only the exact value 1 turns updating on; an empty value or 0 still compares.
  return value != nullptr && std::string_view(value) == "1";
}

// The first line where two pictures differ, for the failure message.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::size_t line = 1;
  // Start of the current line, moved past each newline, so a difference in mid-line can be shown
  // with its whole line.
  std::size_t start = 0;
  for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
    if (expected[i] != actual[i]) {
      const std::size_t end_expected = expected.find('\n', start);
      const std::size_t end_actual = actual.find('\n', start);
      // On a last line without a newline, find gives npos, and the huge length makes substr take
      // the rest of the text.
      return "line " + std::to_string(line) +
             "\n  on file: " + expected.substr(start, end_expected - start) +
             "\n  now:     " + actual.substr(start, end_actual - start);
    }
    if (expected[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  // Reached when the shorter text matches the longer one as far as it goes, so only the lengths
  // can tell them apart.
  return "one picture is a prefix of the other (" + std::to_string(expected.size()) + " and " +
         std::to_string(actual.size()) + " bytes)";
}

void ExpectMatchesScreenshot(std::string_view name, const TextPage& page) {
  const std::string svg = tools::RenderPageSvg(page, "ZOBRIX: " + std::string(name));
  const std::filesystem::path path = ScreenshotPath(name);
  // Update mode writes and returns without comparing, so such a run says nothing about whether the
  // screens had changed.
  if (UpdatingScreenshots()) {
    std::filesystem::create_directories(path.parent_path());
    testing::WriteFile(path.string(), svg);
    std::cout << "[ screens  ] wrote " << path.string() << "\n";
    return;
  }
  const std::string how_to_update =
      "If the screen changed on purpose, rewrite the pictures with " + std::string(UpdateVariable) +
      "=1 build/tests/zobrix_tests --gtest_filter='ScreenshotsTest.*' and "
      "commit docs/screens.";
  ASSERT_TRUE(std::filesystem::exists(path)) << path.string() << " is missing. " << how_to_update;
  const std::string on_file = testing::ReadFile(path.string());
  // Comparing inside EXPECT_TRUE keeps two whole SVG texts out of the message; FirstDifference is
  // worked out only on failure.
  EXPECT_TRUE(on_file == svg) << "The screen '" << name << "' no longer matches " << path.string()
                              << " at " << FirstDifference(on_file, svg) << "\n"
                              << how_to_update;
}

// The sample image that ships in samples/, built the same way.
std::string SampleRom() {
  return tools::BuildRom(tools::SampleRomRecipe());
}

// Each screen runs in a directory of its own holding the sample image.
class ScreenshotsTest : public ::testing::Test {
 protected:
  ScreenshotsTest() : chdir_(dir_.path()) {
    testing::WriteFile(dir_.File("zobrix-sample.gb"), SampleRom());
  }

  // Must stay declared before chdir_, which is built from its path. Members are destroyed in
  // reverse, so chdir_ also goes first.
  testing::TempDir dir_;
  testing::ScopedChdir chdir_;
};

TEST_F(ScreenshotsTest, UsageScreen) {
  TestMachine machine;
  ASSERT_EQ(RunZobrix(machine), 0);
  ASSERT_EQ(machine.TextAt(1, 9, 50), "Usage: ZOBRIX [command] [input file] [output file]");
  ExpectMatchesScreenshot("usage", machine.page());
}

TEST_F(ScreenshotsTest, InformationScreen) {
  TestMachine machine({"i", "zobrix-sample.gb"});
  ASSERT_EQ(RunZobrix(machine), 0);
  ASSERT_EQ(machine.TextAt(35, 11, 16), "ZOBRIX-SAMPLE.GB");
  ASSERT_EQ(machine.TextAt(35, 12, 13), "ZOBRIX SAMPLE");
  ASSERT_EQ(machine.TextAt(35, 18, 9), "No Header");
  ExpectMatchesScreenshot("information", machine.page());
}

TEST_F(ScreenshotsTest, HelpPage) {
  TestMachine machine({"i", "?"});
  ASSERT_EQ(RunZobrix(machine), 0);
  ASSERT_EQ(machine.TextAt(1, 9, 33), " Help: Show Cartridge Information");
  ASSERT_EQ(machine.TextAt(10, 19, 21), " ZOBRIX i mariolnd.gb");
  ExpectMatchesScreenshot("help", machine.page());
}

// The add command's working screen part way through: its screen head, and
// the meter as the copy loop draws it.
TEST_F(ScreenshotsTest, ProgressMeterDuringARewrite) {
  TestMachine machine;
  machine.SetTextMode3();
  machine.ClearScreen();
  // No program run here: the test draws head and meter itself, since a finished run would leave
  // the meter at 100%.
  ShowScreenHead(machine, HelpFrameImage());
  machine.MoveCursor(1, 8);
  ShowProgressMeter(machine, 1, 9, 42, "Adding Smart Card Header...GAME.GB");
  ASSERT_EQ(machine.TextAt(5, 9, 34), "Adding Smart Card Header...GAME.GB");
  // The percentage stands two rows below the meter's text and is padded to four characters, the
  // width of "100%".
  ASSERT_EQ(machine.TextAt(52, 11, 4), " 42%");
  ExpectMatchesScreenshot("meter-during", machine.page());
}

TEST_F(ScreenshotsTest, ProgressMeterAfterARewrite) {
  TestMachine machine({"a", "zobrix-sample.gb"});
  ASSERT_EQ(RunZobrix(machine), 0);
  ASSERT_EQ(machine.TextAt(5, 9, 36), "Smart Card Header added successfully");
  ASSERT_EQ(machine.TextAt(52, 11, 4), "100%");
  // The size on disk proves that the file was rewritten, not just the screen.
  ASSERT_EQ(testing::ReadFile(dir_.File("zobrix-sample.gb")).size(), 33280u);
  ExpectMatchesScreenshot("meter-done", machine.page());
}

// Keeps a copy of the page at the first file closing once the scripted keys
// are used up: the title editor has then drawn the field for the next key,
// and the Esc that follows the script has only begun the abort. The close
// is the host's own call.
#if defined(_WIN32)
using HostCalls = windows::Win32Calls;
#else
using HostCalls = posix::SysCalls;
#endif
class PageAtCloseAfterScript : public HostCalls {
 public:
  // The machine takes this object in its constructor, so it can be handed over only afterwards;
  // until then closes just pass through.
  void Watch(TestMachine& machine) { machine_ = &machine; }
  const std::optional<TextPage>& page() const { return page_; }

#if defined(_WIN32)
  BOOL CloseHandle(HANDLE file) override {
    // The page is kept before the real close, so the result and errno of that call reach the
    // caller unchanged.
    KeepPageOnceTheScriptIsUsedUp();
    return HostCalls::CloseHandle(file);
  }
#else
  int Close(int fd) override {
    KeepPageOnceTheScriptIsUsedUp();
    return HostCalls::Close(fd);
  }
#endif

 private:
  void KeepPageOnceTheScriptIsUsedUp() {
    // Before the first key is read an empty script would also have no keys left, hence the check
    // on keys_read. A page already kept is not replaced, so later closes cannot overwrite it.
    if (machine_ != nullptr && !page_ && machine_->script().keys_read() > 0 &&
        machine_->script().keys_left() == 0) {
      // Stored by value: the machine goes on drawing while the edit is aborted, and the picture
      // must not follow.
      page_ = machine_->page();
    }
  }

  // Not owned; the machine must live as long as closes can still arrive with keys read and no page
  // kept.
  TestMachine* machine_ = nullptr;
  std::optional<TextPage> page_;
};

TEST_F(ScreenshotsTest, TitleEditorWhileEditing) {
  // Declared before the machine that uses it, so it is destroyed after it.
  PageAtCloseAfterScript sys;
  TestMachine machine({"e", "zobrix-sample.gb"}, sys);
  sys.Watch(machine);
  machine.PushKeys("ZOBRIX DELUXE");
  // The 13 typed characters take the cursor from column 3 to 16; three steps left put it on column
  // 13, as checked below.
  for (int i = 0; i < 3; ++i) machine.PushKey(ExtendedKey(scan::Left));
  ASSERT_EQ(RunZobrix(machine), 0);
  // Without a kept page the dereference below would be undefined, so the test ends here.
  ASSERT_TRUE(sys.page().has_value());

  const TextPage& page = *sys.page();
  std::string field;
  // Sixteen cells, columns 3 to 18: the 13 typed characters and three fill characters.
  for (int column = 3; column <= 18; ++column)
    field.push_back(static_cast<char>(page.CharAt(column, 10)));
  ASSERT_EQ(field, "ZOBRIX DELUXE\xB0\xB0\xB0");
  ASSERT_EQ(page.AttributeAt(13, 10), 0x0F);  // the cell under the cursor
  ASSERT_EQ(page.AttributeAt(3, 10), 0x0A);
  ASSERT_EQ(page.cursor_column(), 13);
  ASSERT_EQ(page.cursor_row(), 10);
  ASSERT_TRUE(page.CursorVisible());
  ExpectMatchesScreenshot("title-editor", page);
}

TEST_F(ScreenshotsTest, TitleEditorAfterEnter) {
  TestMachine machine({"e", "zobrix-sample.gb"});
  machine.PushKeys("ZOBRIX DELUXE\r");
  ASSERT_EQ(RunZobrix(machine), 0);
  ASSERT_EQ(machine.TextAt(5, 9, 17), "ROM title renamed");
  // After Enter the three unused cells show spaces, not the fill characters of the open editor.
  ASSERT_EQ(machine.TextAt(3, 10, 16), "ZOBRIX DELUXE   ");
  ExpectMatchesScreenshot("title-renamed", machine.page());
}

TEST_F(ScreenshotsTest, ListingPromptAborted) {
  std::filesystem::create_directory(dir_.File("roms"));
  testing::WriteFile(dir_.File("roms/zobrix-sample.gb"), SampleRom());
  TestMachine machine({"l", "roms"});
  machine.PushKey(CharKey(keys::Escape));
  // Aborting at the prompt still counts as a normal end with code 0, so the missing ZOBLIST.DOC is
  // what shows that nothing was written.
  ASSERT_EQ(RunZobrix(machine), 0);
  ASSERT_EQ(machine.TextAt(1, 9, 63),
            "Which sorting method (F)ile/(T)itle/(L)icensee/(M)Bit: Aborting");
  ASSERT_FALSE(testing::PathExists(dir_.File("ZOBLIST.DOC")));
  ExpectMatchesScreenshot("listing-prompt", machine.page());
}

TEST_F(ScreenshotsTest, ListingWritten) {
  std::filesystem::create_directory(dir_.File("roms"));
  testing::WriteFile(dir_.File("roms/zobrix-sample.gb"), SampleRom());
  TestMachine machine({"l", "roms"});
  // Answers the sorting prompt with (T)itle in lower case; the column heading checked below shows
  // that the choice was taken.
  machine.PushKeys("t");
  ASSERT_EQ(RunZobrix(machine), 0);
  ASSERT_EQ(machine.TextAt(56, 9, 9), "ROM Title");
  ASSERT_EQ(machine.TextAt(5, 11, 21), "Writing Gameboy Files");
  ASSERT_TRUE(testing::PathExists(dir_.File("ZOBLIST.DOC")));
  ExpectMatchesScreenshot("listing-done", machine.page());
}

}  // namespace
}  // namespace zobrix
