// End-to-end runs of the commands in a real terminal and through pipes, as
// a user or a script would run them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "rom_builder.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace zobrix {
namespace {

// Runs the built program as a user would, in a tmux pane or through a shell pipe, and checks the
// screen, the exit code and the files it leaves. Both ways set XDG_STATE_HOME inside a temporary
// directory, which keeps a run's state apart from the user's own. Terminal tests send keys and
// wait for text before they read rows or the cursor; pipe tests hand over the whole input at once
// and collect the output to its end. Quoted guards words for the shell with single quotes, so its
// text must hold none itself.
std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

std::string RomWithTitle(const std::string& title, std::uint8_t licensee = 0x01) {
  tools::RomRecipe recipe;
  recipe.title = title;
  recipe.old_licensee = licensee;
  return tools::BuildRom(recipe);
}

class CommandsInATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so no test meets an empty pane_.
    if (!testing::TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
    pane_ = std::make_unique<testing::TmuxPane>(
        dir_.path(), std::vector<std::string>{"XDG_STATE_HOME=" + dir_.File("state")});
  }
  void RunZobrix(const std::string& arguments) {
    pane_->Run(Quoted(ZOBRIX_BINARY) + " " + arguments);
  }

  testing::TempDir dir_;
  // Declared after dir_, so it is destroyed before the directory that its commands use.
  std::unique_ptr<testing::TmuxPane> pane_;
};

TEST_F(CommandsInATerminal, InformationScreenLeavesThePromptOnRow24) {
  testing::WriteFile(dir_.File("game.gb"), RomWithTitle("TETRIS"));
  RunZobrix("i game.gb");
  ASSERT_TRUE(pane_->WaitForText("No Header"));
  ASSERT_TRUE(pane_->WaitForPrompt());
  // These rows are counted from 0, while CursorRow counts from 1: rows[23] is row 24.
  const std::vector<std::string> rows = pane_->Rows();
  EXPECT_NE(rows[10].find("Filename    : GAME.GB"), std::string::npos) << rows[10];
  EXPECT_NE(rows[11].find("Game Name   : TETRIS"), std::string::npos) << rows[11];
  EXPECT_NE(rows[15].find("Licensee    : Nintendo"), std::string::npos) << rows[15];
  EXPECT_EQ(pane_->CursorRow(), 24);
  EXPECT_EQ(rows[23], "$");
}

TEST_F(CommandsInATerminal, TitleEditorFollowsTheKeysAndEscLeavesTheFileAlone) {
  const std::string rom = RomWithTitle("ABCDEFGH");
  testing::WriteFile(dir_.File("game.gb"), rom);
  RunZobrix("e game.gb");
  ASSERT_TRUE(pane_->WaitForText("Rename ROM title"));
  // The cursor is placed once the whole page is drawn.
  EXPECT_TRUE(pane_->WaitForCursor(3, 10))
      << "cursor at " << pane_->CursorColumn() << "," << pane_->CursorRow();
  // The old title stands highlighted: white on green.
  EXPECT_NE(pane_->Rows()[9].find("ABCDEFGH"), std::string::npos);
  EXPECT_NE(pane_->RowWithEscapes(10).find("42m"), std::string::npos) << pane_->RowWithEscapes(10);

  pane_->SendKeys({"Right", "Right"});
  ASSERT_TRUE(pane_->WaitForText("ABCDEFGH"));
  pane_->SendKeys({"Delete"});  // C goes, the rest moves left
  ASSERT_TRUE(pane_->WaitForText("ABDEFGH"));
  pane_->SendKeys({"BSpace"});  // B becomes a blank
  ASSERT_TRUE(pane_->WaitForText("A DEFGH"));
  // Backspace left the cursor in column 4; after the three keys it stands
  // in column 5, which the screen's text alone does not show.
  pane_->SendKeys({"Left", "Right", "Right"});
  EXPECT_TRUE(pane_->WaitForCursor(5, 10)) << "cursor in column " << pane_->CursorColumn();
  EXPECT_NE(pane_->Rows()[9].find("A DEFGH"), std::string::npos);

  pane_->SendKeys({"Escape"});
  ASSERT_TRUE(pane_->WaitForText("Renaming process aborted"));
  ASSERT_TRUE(pane_->WaitForPrompt());
  EXPECT_EQ(testing::ReadFile(dir_.File("game.gb")), rom);
  EXPECT_TRUE(pane_->CursorVisible());
}

TEST_F(CommandsInATerminal, ListingPromptAndMeter) {
  ASSERT_EQ(mkdir(dir_.File("roms").c_str(), 0755), 0);
  testing::WriteFile(dir_.File("roms/b.gb"), RomWithTitle("BETA"));
  testing::WriteFile(dir_.File("roms/a.gb"), RomWithTitle("ALPHA"));
  RunZobrix("l roms");
  ASSERT_TRUE(pane_->WaitForText("Which sorting method"));
  EXPECT_TRUE(pane_->WaitForCursor(56, 9))
      << "cursor at " << pane_->CursorColumn() << "," << pane_->CursorRow();
  EXPECT_EQ(pane_->Rows()[8], "Which sorting method (F)ile/(T)itle/(L)icensee/(M)Bit:");
  // Brackets dark grey, key letters white.
  const std::string prompt = pane_->RowWithEscapes(9);
  EXPECT_NE(prompt.find("\x1b[90m(\x1b[97mF\x1b[90m)"), std::string::npos) << prompt;

  pane_->SendLiteral("t");
  ASSERT_TRUE(pane_->WaitForText("Writing Gameboy Files"));
  ASSERT_TRUE(pane_->WaitForPrompt());
  const std::vector<std::string> rows = pane_->Rows();
  EXPECT_EQ(rows[8], "Which sorting method (F)ile/(T)itle/(L)icensee/(M)Bit: ROM Title");
  EXPECT_NE(rows[12].find("100%"), std::string::npos) << rows[12];
  EXPECT_EQ(pane_->CursorRow(), 14);
  const std::string listing = testing::ReadFile(dir_.File("ZOBLIST.DOC"));
  EXPECT_LT(listing.find("ALPHA"), listing.find("BETA"));
}

struct PipeRun {
  std::string output;
  int exit_code = -1;
};

// The shell changes directory first, then lets printf feed the program, whose standard error joins
// its output. printf expands the input, so \r arrives as Enter, and a percent sign or single quote
// in it would be misread. A pipeline's exit status is that of its last command, here the program.
PipeRun RunThroughPipe(const testing::TempDir& dir, const std::string& input,
                       const std::string& arguments) {
  const std::string command = "cd " + Quoted(dir.path()) + " && printf '" + input +
                              "' | XDG_STATE_HOME=" + Quoted(dir.File("state")) + " " +
                              Quoted(ZOBRIX_BINARY) + " " + arguments + " 2>&1";
  PipeRun run;
  FILE* pipe = popen(command.c_str(), "r");
  std::array<char, 4096> buffer;
  // Reads until fread gives 0 at the end of the output. pclose has to come later: it waits for the
  // shell, which could be blocked on a full pipe.
  while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) {
    run.output.append(buffer.data(), n);
  }
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(CommandsThroughPipes, RenameTakesTheTitleFromStandardInput) {
  testing::TempDir dir;
  std::string rom = RomWithTitle("OLD NAME");
  testing::WriteFile(dir.File("game.gb"), rom);
  const PipeRun run = RunThroughPipe(dir, "NEW TITLE\\r", "e game.gb");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("ROM title renamed"), std::string::npos) << run.output;
  // A title takes 16 bytes: the 9 typed and 7 blanks.
  rom.replace(0x134, 16, "NEW TITLE       ");
  // Computed after the title is in place, because the title lies inside the range this checksum
  // covers. The global checksum bytes keep their old value here, so the comparison below expects
  // the program to leave them alone.
  rom[0x14D] = static_cast<char>(tools::ComputeHeaderChecksum(rom));  // it was right before
  EXPECT_EQ(testing::ReadFile(dir.File("game.gb")), rom);
}

TEST(CommandsThroughPipes, RenameWithACutShortScriptWritesNothing) {
  testing::TempDir dir;
  const std::string rom = RomWithTitle("OLD NAME");
  testing::WriteFile(dir.File("game.gb"), rom);
  const PipeRun run = RunThroughPipe(dir, "NEW", "e game.gb");  // no Enter: input ends
  // Input that ends before Enter counts as giving up, not as a failure.
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("Renaming process aborted"), std::string::npos) << run.output;
  EXPECT_EQ(testing::ReadFile(dir.File("game.gb")), rom);
}

TEST(CommandsThroughPipes, ListingSortedByTitleWithoutATerminal) {
  testing::TempDir dir;
  ASSERT_EQ(mkdir(dir.File("roms").c_str(), 0755), 0);
  // Titles run against the file names: by name the order is 1, 2, 3 and by title 2, 3, 1, so a
  // listing sorted by file would fail.
  testing::WriteFile(dir.File("roms/1.gb"), RomWithTitle("ZELDA"));
  testing::WriteFile(dir.File("roms/2.gb"), RomWithTitle("ASTEROIDS"));
  testing::WriteFile(dir.File("roms/3.gb"), RomWithTitle("METROID"));
  const PipeRun run = RunThroughPipe(dir, "T", "l roms");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::string listing = testing::ReadFile(dir.File("ZOBLIST.DOC"));
  const auto a = listing.find("2        gb    ASTEROIDS");
  const auto m = listing.find("3        gb    METROID");
  const auto z = listing.find("1        gb    ZELDA");
  ASSERT_NE(a, std::string::npos) << listing;
  EXPECT_LT(a, m);
  EXPECT_LT(m, z);
}

TEST(CommandsThroughPipes, InformationScreenAsText) {
  testing::TempDir dir;
  testing::WriteFile(dir.File("game.gb"), RomWithTitle("TETRIS", 0x33));
  const PipeRun run = RunThroughPipe(dir, "", "i game.gb");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("Licensee    : Nintendo Super Gameboy Pak"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Game Name   : TETRIS"), std::string::npos);
}

}  // namespace
}  // namespace zobrix
