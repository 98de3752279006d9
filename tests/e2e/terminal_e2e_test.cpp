// End-to-end: the real binary in a real 80x25 terminal, read back from the
// screen as a user would see it.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace zobrix {
namespace {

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

}  // namespace
}  // namespace zobrix
