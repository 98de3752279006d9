// End-to-end: the real binary in a real 80x25 terminal, read back from the
// screen as a user would see it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "rom_builder.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace zobrix {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class TerminalEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
    pane_ = std::make_unique<testing::TmuxPane>(
        home_.path(), std::vector<std::string>{"XDG_STATE_HOME=" + home_.File("state")});
  }
  std::string Zobrix(const std::string& arguments) {
    return std::string("'") + ZOBRIX_BINARY + "' " + arguments;
  }

  // Waits until the screen's rows satisfy the condition; true when they did.
  bool WaitForScreen(const std::function<bool(const std::vector<std::string>&)>& condition) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(testing::TmuxPane::WaitLimitMilliseconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition(pane_->Rows())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool ScreenHolds(const std::string& text) {
    for (const std::string& row : pane_->Rows()) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Ctrl+Z, the shell's prompt, then fg: true once the page stands again
  // whole (the shell's lines gone) with the given text in it.
  bool StopAndContinue(const std::string& text_on_the_page) {
    pane_->SendKeys({"C-z"});
    if (!pane_->WaitForText("Stopped") || !pane_->WaitForPrompt()) return false;
    pane_->Run("fg");
    return WaitForScreen([&](const std::vector<std::string>& rows) {
      bool has_text = false;
      for (const std::string& row : rows) {
        if (row.find("Stopped") != std::string::npos || row.rfind("$", 0) == 0) return false;
        has_text = has_text || row.find(text_on_the_page) != std::string::npos;
      }
      return has_text;
    });
  }
  std::string WriteRom(const std::string& name, const std::string& title) {
    tools::RomRecipe recipe;
    recipe.title = title;
    testing::WriteFile(home_.File(name), tools::BuildRom(recipe));
    return testing::ReadFile(home_.File(name));
  }
  std::string TitleOf(const std::string& name) {
    return testing::ReadFile(home_.File(name)).substr(0x134, 16);
  }

  testing::TempDir home_;
  std::unique_ptr<testing::TmuxPane> pane_;
};

TEST_F(TerminalEndToEnd, UsageScreenStandsWithThePromptOnRow20) {
  pane_->Run(Zobrix(""));
  ASSERT_TRUE(pane_->WaitForText("Usage: ZOBRIX [command] [input file] [output file]"));
  ASSERT_TRUE(pane_->WaitForPrompt());
  const std::vector<std::string> rows = pane_->Rows();
  EXPECT_EQ(rows[8], "Usage: ZOBRIX [command] [input file] [output file]");
  EXPECT_EQ(rows[10], "<commands>:");
  EXPECT_EQ(rows[11], "   i : Show cartridge Information");
  EXPECT_EQ(rows[18], "   ? : Show help on options");
  EXPECT_EQ(pane_->CursorRow(), 20);
  EXPECT_EQ(rows[19], "$");  // the prompt stands on row 20
  EXPECT_TRUE(pane_->CursorVisible());
  // Light green usage line; the white I of Information.
  EXPECT_NE(pane_->RowWithEscapes(9).find("\x1b[92m"), std::string::npos)
      << pane_->RowWithEscapes(9);
  EXPECT_NE(pane_->RowWithEscapes(12).find("\x1b[97mI"), std::string::npos)
      << pane_->RowWithEscapes(12);
}

TEST_F(TerminalEndToEnd, HelpPageOfTheInformationCommand) {
  pane_->Run(Zobrix("i ?"));
  ASSERT_TRUE(pane_->WaitForText("Help: Show Cartridge Information"));
  ASSERT_TRUE(pane_->WaitForPrompt());
  const std::vector<std::string> rows = pane_->Rows();
  EXPECT_EQ(rows[8], " Help: Show Cartridge Information");
  EXPECT_EQ(rows[10], "    This option shows all of the embedded cartridge information, such as");
  EXPECT_EQ(rows[18], " Example: ZOBRIX i mariolnd.gb");
  EXPECT_EQ(pane_->CursorRow(), 20);
  EXPECT_NE(pane_->RowWithEscapes(9).find("\x1b[92m"), std::string::npos);
}

// Ctrl+Z and fg in the title editor: the page is drawn again, keys go on
// reaching the editor one by one (no echo, no Enter), and nothing typed
// before the stop is written until Enter after the redraw.
TEST_F(TerminalEndToEnd, StopAndContinueInTheTitleEditorRedrawsAndKeepsRawKeys) {
  const std::string image = WriteRom("game.gb", "OLD TITLE");
  pane_->Run(Zobrix("e game.gb"));
  ASSERT_TRUE(pane_->WaitForText("Rename ROM title"));
  pane_->SendLiteral("AB");
  ASSERT_TRUE(pane_->WaitForText("AB\u2591"));  // the field: AB, then light shade
  ASSERT_TRUE(StopAndContinue("AB\u2591")) << "the page was not drawn again";
  EXPECT_EQ(testing::ReadFile(home_.File("game.gb")), image) << "written before Enter";
  pane_->SendLiteral("C");
  ASSERT_TRUE(pane_->WaitForText("ABC\u2591")) << "the key did not reach the editor alone";
  EXPECT_FALSE(ScreenHolds("fg")) << "the shell's text stayed on the page";
  EXPECT_EQ(testing::ReadFile(home_.File("game.gb")), image);
  pane_->SendKeys({"Enter"});
  ASSERT_TRUE(pane_->WaitForText("ROM title renamed"));
  ASSERT_TRUE(pane_->WaitForPrompt());
  EXPECT_EQ(TitleOf("game.gb"), "ABC             ");
}

// The same at the listing prompt: one key after fg chooses the order.
TEST_F(TerminalEndToEnd, StopAndContinueAtTheListingPromptRedrawsAndTakesOneKey) {
  ::mkdir(home_.File("roms").c_str(), 0755);
  WriteRom("roms/one.gb", "ONE");
  pane_->Run(Zobrix("l roms"));
  ASSERT_TRUE(pane_->WaitForText("Which sorting"));
  ASSERT_TRUE(StopAndContinue("Which sorting")) << "the page was not drawn again";
  EXPECT_FALSE(Exists(home_.File("ZOBLIST.DOC")));
  pane_->SendLiteral("T");
  ASSERT_TRUE(pane_->WaitForPrompt());
  EXPECT_TRUE(Exists(home_.File("ZOBLIST.DOC"))) << "T did not reach the prompt";
}

// Ctrl+C ends the run by SIGINT: a script's loop stops there, the second
// image is never opened, and the prompt lands below the page.
TEST_F(TerminalEndToEnd, CtrlCStopsAShellLoopAtTheFirstRun) {
  const std::string first = WriteRom("a.gb", "FIRST");
  const std::string second = WriteRom("b.gb", "SECOND");
  pane_->Run("for f in a.gb b.gb; do " + Zobrix("e \"$f\"") + "; echo \"AFTER $f\"; done");
  ASSERT_TRUE(pane_->WaitForText("Rename ROM title"));
  pane_->SendLiteral("XY");
  ASSERT_TRUE(pane_->WaitForText("XY\u2591"));
  pane_->SendKeys({"C-c"});
  ASSERT_TRUE(pane_->WaitForPrompt());
  EXPECT_FALSE(ScreenHolds("AFTER")) << "the loop went on after Ctrl+C";
  EXPECT_TRUE(pane_->CursorVisible());
  const std::vector<std::string> rows = pane_->Rows();
  int last_page_row = 0;
  for (int row = 1; row < pane_->CursorRow(); ++row) {
    if (!rows[row - 1].empty()) last_page_row = row;
  }
  EXPECT_GT(pane_->CursorRow(), last_page_row);
  EXPECT_NE(rows[last_page_row - 1].find("\u2518"), std::string::npos)
      << "the prompt is not below the page's frame";
  EXPECT_EQ(testing::ReadFile(home_.File("a.gb")), first);
  EXPECT_EQ(testing::ReadFile(home_.File("b.gb")), second);
}

}  // namespace
}  // namespace zobrix
