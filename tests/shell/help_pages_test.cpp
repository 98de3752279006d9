// Tests of the help pages: every row of every page, colours, cursor, ending.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "shell/help_page_texts.h"
#include "shell/help_pages.h"
#include "shell/program_end.h"
#include "shell/screens/screen_image.h"
#include "shell/session.h"
#include "support/page_checks.h"

namespace zobrix {
namespace {

using testing::MarkPage;

// Shows each help page on a simulated machine and compares the whole 25-row screen, cell by cell,
// with an image built from the table below. Expected and shown screens share one layout: 80 cells
// a row, two bytes a cell, the character first and its attribute second. The table feeds the
// parameterised tests, which reach a page either by calling the shell directly or by running the
// program with arguments. A page shown directly ends by throwing ProgramEnd, so those tests catch
// it first and look at the screen afterwards. The index tests at the end reuse the help-system
// entry of the same table.
constexpr std::uint8_t Grey = 7;
constexpr std::uint8_t Green = 10;

// One run of text on the screen in one colour. A screen row with two colours takes two entries, as
// where " Example:" in green fills columns 1 to 9 and the grey command starts at column 10.
struct PageRow {
  // Row and column count from 1, as the machine's cursor does; ExpectedPage takes 1 off each to
  // get an offset.
  int row;
  int column;
  // A view is enough because the table fills it from string literals, which live as long as the
  // program.
  std::string_view text;
  std::size_t length;
  // Foreground only, 0 to 15. The background is added by ExpectedPage, so one table serves tests
  // on different backgrounds.
  std::uint8_t colour;
};

// One page with two ways to bring it up: `page` for the direct call and `arguments` for a whole
// run. Both must lead to the same rows and cursor.
struct PageCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits or underscores.
  const char* name;
  HelpPage page;
  std::vector<std::string> arguments;  // a run of the program that shows the page
  // Only what the page writes. Rows and columns not covered here are expected to keep what the
  // help frame holds.
  std::vector<PageRow> rows;
  // In each entry of the table this is the row after the last one written: text down to row 19
  // gives 20, down to row 23 gives 24.
  int cursor_row;  // the cursor ends at column 1 of this row
  // GoogleTest finds this by argument-dependent lookup. Without it, a failure would print the
  // parameter as raw bytes instead of its name.
  friend void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }
};

// Each page as its table gives it: row, first column, text, length, colour.
const PageCase PageCases[] = {
    {"Information",
     HelpPage::Information,
     {"i", "?"},
     {
         {9, 1, " Help: Show Cartridge Information                                         ", 74,
          Green},
         {11, 1, "    This option shows all of the embedded cartridge information, such as  ", 74,
          Grey},
         {12, 1, "  the rom title, megabit(s), licensee, SRAM, ROM type and others. This    ", 74,
          Grey},
         {13, 1, "  tool will probably be the most used, because getting the rom title out  ", 74,
          Grey},
         {14, 1, "  of the cartridge may be the only way to see what the game is, as a lot  ", 74,
          Grey},
         {15, 1, "  FFE games are backed up using numbers as filenames, rather than names.  ", 74,
          Grey},
         {16, 1, "  This tool also checks the Gameboy rom for a Smart Card header, if one   ", 74,
          Grey},
         {17, 1, "  is found, use ZOBRIX's r option to remove it.                          ", 73,
          Grey},
         {19, 1, " Example:", 9, Green},
         {19, 10, " ZOBRIX i mariolnd.gb                       ", 44, Grey},
     },
     20},
    {"RemoveHeader",
     HelpPage::RemoveHeader,
     {"r", "?"},
     {
         {9, 1, " Help: Remove Smart Card Header                                           ", 74,
          Green},
         {11, 1, "    The Smart Card is a Gameboy/GameGear copier, when it copies the carts ", 74,
          Grey},
         {12, 1, "  it adds a 512 byte header to the start of the file. Headers are flags & ", 74,
          Grey},
         {13, 1, "  pointers to memory addresses etc. With current PC Gameboy emulators the ", 74,
          Grey},
         {14, 1, "  need for a header is none. This tool will remove the copier header from ", 74,
          Grey},
         {15, 1, "  your beloved gb cart and then the gaming can begin.                     ", 74,
          Grey},
         {17, 1, " Example:", 9, Green},
         {18, 1, "    Output filename specified : ZOBRIX r mariolnd.gb mario.gb             ", 74,
          Grey},
         {19, 1, "    Without filename specified: ZOBRIX r mariolnd.gb                      ", 74,
          Grey},
     },
     20},
    {"AddHeader",
     HelpPage::AddHeader,
     {"a", "?"},
     {
         {9, 1, " Help: Add Smart Card Header                                              ", 74,
          Green},
         {11, 1, "    The Smart Card is a Gameboy/GameGear copier, when it copies the carts ", 74,
          Grey},
         {12, 1, "  it adds a 512 byte header to the start of the file. Headers are flags & ", 74,
          Grey},
         {13, 1, "  pointers to memory addresses etc. Almost all Gameboy roms found on the  ", 74,
          Grey},
         {14, 1, "  internet have no headers, because the Gameboy emulators do not need the ", 74,
          Grey},
         {15, 1, "  copier info. If you are one of the lucky owners of a Smard Card copier  ", 74,
          Grey},
         {16, 1, "  then you are going to need this tool to be able to play all of the roms ", 74,
          Grey},
         {17, 1, "  available on the internet. This tool adds the 512 byte header to your   ", 74,
          Grey},
         {18, 1, "  rom, check out your roms with ZOBRIX's i option, it will tell you if   ", 73,
          Grey},
         {19, 1, "  there is a header on any of your Gameboy roms.                          ", 74,
          Grey},
         {21, 1, " Example:", 9, Green},
         {22, 1, "    Output filename specified : ZOBRIX a mariolnd.gb mario.gb             ", 74,
          Grey},
         {23, 1, "    Without filename specified: ZOBRIX a mariolnd.gb                      ", 74,
          Grey},
     },
     24},
    {"IpsPatch",
     HelpPage::IpsPatch,
     {"p", "?"},
     {
         {9, 1, " Help: IPS Patch rom                                                      ", 74,
          Green},
         {11, 1, "    IPS Patch files are usually cheat or fix files that edit the internal ", 74,
          Grey},
         {12, 1, "  hexadecimal of the Gameboy rom. These patches are done by crack & demo  ", 74,
          Grey},
         {13, 1, "  groups from all around the world. For this option, put the IPS filename ", 74,
          Grey},
         {14, 1, "  first, followed by the rom and after that you can put an output file if ", 74,
          Grey},
         {15, 1, "  you want to.                                                            ", 74,
          Grey},
         {17, 1, " Example:", 9, Green},
         {18, 1, "    Output filename specified : ZOBRIX p mario.ips mariolnd.gb mario.gb   ", 74,
          Grey},
         {19, 1, "    Without filename specified: ZOBRIX p mario.ips mariolnd.gb            ", 74,
          Grey},
     },
     20},
    {"ChecksumRepair",
     HelpPage::ChecksumRepair,
     {"c", "?"},
     {
         {9, 1, " Help: Checksum repair                                                    ", 74,
          Green},
         {11, 1, "    Sometimes the checksum in the Gameboy roms get screwed, either from a ", 74,
          Grey},
         {12, 1, "  bad IPS file, bad sector or an error filled download. This option will  ", 74,
          Grey},
         {13, 1, "  attempt to fix the checksum. If the checksum is correct though, the rom ", 74,
          Grey},
         {14, 1, "  is most likely corrupt.                                                 ", 74,
          Grey},
         {16, 1, " Example:", 9, Green},
         {17, 1, "    Output filename specified : ZOBRIX c mariolnd.gb mario.gb             ", 74,
          Grey},
         {18, 1, "    Without filename specified: ZOBRIX c mariolnd.gb                      ", 74,
          Grey},
     },
     19},
    {"Listing",
     HelpPage::Listing,
     {"l", "?"},
     {
         {9, 1, " Help: Create Listing                                                     ", 74,
          Green},
         {11, 1, "    Trying to find a certain game of yours? How about all the games that  ", 74,
          Grey},
         {12, 1, "  are done by a certain manufacturer that you have. Here's the ultimate  ", 73,
          Grey},
         {13, 1, "  tool for you. This option will create a listing of all the roms in the  ", 74,
          Grey},
         {14, 1, "  directory specified or the directory that you ran ZOBRIX in. When you   ", 74,
          Grey},
         {15, 1, "  use this tool, you will be prompted for how you want the list to be     ", 74,
          Grey},
         {16, 1, "  structured, F)ilename, T)itle, L)icensee or M)egabit. It makes it so    ", 74,
          Grey},
         {17, 1, "  much easier to find what you are looking for with a list that is set    ", 74,
          Grey},
         {18, 1, "  out just like you want it.                                              ", 74,
          Grey},
         {20, 1, " Example:", 9, Green},
         {21, 1, "    Directory specified        : ZOBRIX l C:\\Gameboy\\                     ", 74,
          Grey},
         {22, 1, "    Without Directory specified: ZOBRIX l                                 ", 74,
          Grey},
     },
     23},
    {"HelpSystem",
     HelpPage::HelpSystem,
     {"?"},
     {
         {9, 1, " Help: Using ZOBRIX's Help System                                        ", 73,
          Green},
         {11, 1, "    I've tried to incorporate a decent help system into this utility as  ", 73,
          Grey},
         {12, 1, "  I know the frustration of either crap help or 200 options and no help.  ", 74,
          Grey},
         {13, 1, "  Everything is pretty straight forward anyway, but all the help is here  ", 74,
          Grey},
         {14, 1, "  if you need it. To get help on any option, uses the tool you want and   ", 74,
          Grey},
         {15, 1, "  substitute the filename with a question mark. We'll be updating and    ", 73,
          Grey},
         {16, 1, "  adding extra options to this little util of ours over the next couple   ", 74,
          Grey},
         {17, 1, "  of months, so keep an eye out for ZOBRIX!                  ", 61, Grey},
         {19, 1, " Example:", 9, Green},
         {19, 10, " ZOBRIX i ?                                 ", 44, Grey},
     },
     20},
    {"RenameTitle",
     HelpPage::RenameTitle,
     {"e", "?"},
     {
         {9, 1, " Help: Rename Rom Name                                                    ", 74,
          Green},
         {11, 1, "    Unlike the SNES roms, Gameboy roms usually have a proper rom name,    ", 74,
          Grey},
         {12, 1, "  but on occaision there are screwed rom names. This tool will allow you  ", 74,
          Grey},
         {13, 1, "  to rename the rom name to either the correct name or whatever you want  ", 74,
          Grey},
         {14, 1, "  it to. This is useful for japanese games that are named differently to  ", 74,
          Grey},
         {15, 1, "  the english games, for example Super Genjin 2 is Bonk 2 for us english  ", 74,
          Grey},
         {16, 1, "  speaking people around. A prompt will appear when you use ZOBRIX's L   ", 73,
          Grey},
         {17, 1, "  option, with the old game name highlighted, just begin typing to add    ", 74,
          Grey},
         {18, 1, "  the name you want or Enter to keep the old name.                        ", 74,
          Grey},
         {20, 1, " Example:", 9, Green},
         {20, 10, " ZOBRIX e mario.gb                          ", 44, Grey},
     },
     21},
};

// The help frame with the page's rows written over it in their colours on
// the given background.
ScreenImage ExpectedPage(const PageCase& page, std::uint8_t background) {
  // Starting from the frame rather than from blanks means the test also notices when a page
  // damages frame cells outside its own text.
  ScreenImage expected = HelpFrameImage();
  // Blanks in a row's text are written like other characters, so padding is expected to cover the
  // frame as well.
  for (const PageRow& row : page.rows) {
    for (std::size_t i = 0; i < row.text.size(); ++i) {
      // Two bytes a cell, 80 cells a row. Row 9, column 1 starts at (8 * 80 + 0) * 2 = 1280; row
      // 19, column 10 at (18 * 80 + 9) * 2 = 2898. A text must end by column 80, or the offset
      // would run on into the next row.
      const std::size_t offset = ((row.row - 1) * 80 + (row.column - 1 + i)) * 2;
      expected[offset] = static_cast<std::uint8_t>(row.text[i]);
      // The foreground sits in the low four bits and the background above them. Green on
      // background 0 is 10, and on background 1 it is 10 + 16 = 26.
      expected[offset + 1] = static_cast<std::uint8_t>(row.colour + 16 * background);
    }
  }
  return expected;
}

// The characters of a row, then its attributes: readable when a test fails.
template <typename Page>
std::string RowText(const Page& page, int row) {
  // A template lets the same code read the expected ScreenImage and the machine's VideoSegment,
  // since it needs nothing but indexing by byte. Rows count from 1 here and columns from 0.
  std::string text;
  for (int column = 0; column < 80; ++column)
    text.push_back(static_cast<char>(page[((row - 1) * 80 + column) * 2]));
  return text;
}

// Reads the odd bytes, one after each character. They are widened to int so that a failure prints
// them as numbers and not as characters.
template <typename Page>
std::vector<int> RowAttributes(const Page& page, int row) {
  std::vector<int> attributes;
  for (int column = 0; column < 80; ++column)
    attributes.push_back(page[((row - 1) * 80 + column) * 2 + 1]);
  return attributes;
}

// Shared final check of the tests that expect a page. It uses EXPECT throughout, so one wrong row
// does not hide the others, and each message says which row differs and whether in text or in
// colour.
void ExpectPageShown(const TestMachine& m, const PageCase& page, std::uint8_t background) {
  const ScreenImage expected = ExpectedPage(page, background);
  // Only this segment is compared, so text written to another one would not count as shown.
  const VideoSegment& shown = m.page().Segment(ColourSegment);
  // Goes through all 25 rows, also those the page never writes, so that leftovers of an earlier
  // screen are found.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(RowText(shown, row), RowText(expected, row)) << "text of row " << row;
    EXPECT_EQ(RowAttributes(shown, row), RowAttributes(expected, row)) << "colours of row " << row;
  }
  // Column 1 is fixed for every page; only the row differs from case to case.
  EXPECT_EQ(m.CursorColumn(), 1);
  EXPECT_EQ(m.CursorRow(), page.cursor_row);
  EXPECT_TRUE(m.page().CursorVisible());
}

// Holds no state of its own. Each TEST_P below runs once for each entry of PageCases, and builds
// its own machine where it needs one.
class HelpPagesTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(HelpPagesTest, TitleAndBodyLinesHaveTheirLengths) {
  // 74 characters, 73 where the line holds an apostrophe; only the last
  // body line of the help-system page is shorter, 61. The page test below
  // then finds each line on screen at exactly its length.
  const PageCase& page = GetParam();
  // Looks at the program's own text here, not at the table, so a line of wrong length is reported
  // by itself before any screen is involved.
  const HelpPageText& text = HelpPageTextOf(page.page);
  // The title goes in first, so the last element of `lines` is the last body line. The check for
  // the short line depends on this order.
  std::vector<std::string_view> lines = {text.title()};
  const std::span<const std::string_view> body = text.body();
  lines.insert(lines.end(), body.begin(), body.end());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool apostrophe = lines[i].find('\'') != std::string_view::npos;
    // Comparing i + 1 with the size avoids subtracting from an unsigned number.
    const bool short_line = page.page == HelpPage::HelpSystem && i + 1 == lines.size();
    // The short line is tested first and so wins over the apostrophe rule. The u suffix keeps the
    // comparison with size() unsigned on both sides.
    EXPECT_EQ(lines[i].size(), short_line ? 61u : apostrophe ? 73u : 74u) << lines[i];
  }
}

TEST_P(HelpPagesTest, ShownOverTheFrameAndEndsTheProgram) {
  const PageCase& page = GetParam();
  TestMachine m;
  MarkPage(m, 'x', 0x4E);  // so that nothing of it may survive
  // The cursor starts hidden, so the visibility check in ExpectPageShown passes only if showing
  // the page turns it on.
  m.SetCursorType(HiddenCursorType);
  Session session{m};
  // Starts at a value no successful end gives. If ShowHelpPage returned without throwing, this
  // would still be -1 and the check for 0 would fail.
  int exit_code = -1;
  // Just ProgramEnd is caught. Another exception leaves the test body and GoogleTest reports it as
  // a failure.
  try {
    ShowHelpPage(session, page.page);
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  EXPECT_EQ(exit_code, 0);
  // The machine outlives the exception, so its screen can still be read as the page left it.
  ExpectPageShown(m, page, 0);
}

TEST_P(HelpPagesTest, TextTakesTheConsoleBackground) {
  // Only the foreground is set: on a blue console the text stands on blue,
  // while the cells the text does not reach keep the frame's own.
  const PageCase& page = GetParam();
  TestMachine m;
  // Yellow on blue. The 14 must not show up in the text, since each row brings its own foreground;
  // the 1 must.
  m.SetColours(14, 1);
  Session session{m};
  // The exit code is covered by the test above; here the end of the program is only caught so that
  // the screen can be compared.
  try {
    ShowHelpPage(session, page.page);
  } catch (const ProgramEnd&) {
  }
  // With background 1 grey text is expected as 7 + 16 = 23 and green as 10 + 16 = 26.
  ExpectPageShown(m, page, 1);
}

// Takes the long way through the program's command handling, so it also ties a command letter
// followed by "?" to its page: "r" and "?" must give the RemoveHeader rows. RunZobrix hands back
// the exit code as a value, so there is nothing to catch here.
TEST_P(HelpPagesTest, ShownByTheProgram) {
  const PageCase& page = GetParam();
  TestMachine m(page.arguments);
  EXPECT_EQ(RunZobrix(m), 0);
  ExpectPageShown(m, page, 0);
}

// Names each test after its case instead of an index, which gives for example
// ShownByTheProgram/Listing.
INSTANTIATE_TEST_SUITE_P(HelpPagesTest, HelpPagesTest, ::testing::ValuesIn(PageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Searches by page, not by position, so entries of the table may be reordered. The reference stays
// valid because the table is static.
const PageCase& HelpSystemPage() {
  for (const PageCase& page : PageCases) {
    if (page.page == HelpPage::HelpSystem) return page;
  }
  // Reached only if the table loses its help-system entry. Throwing makes the calling test fail,
  // where a reference to nothing would be undefined behaviour.
  throw std::logic_error("no help-system page");
}

TEST(HelpIndexTest, ResetsTheDisplayFirst) {
  // Yellow on blue, monochrome mode 7 with 40 columns: the index switches to
  // 80x25 colour text in light grey on black before it writes.
  TestMachine m;
  // Both values differ from what is checked below, so the checks on mode and columns cannot pass
  // unless the index sets them.
  m.SetBiosData(7, 40);
  m.SetColours(14, 1);
  Session session{m};
  int exit_code = -1;
  try {
    ShowHelpIndex(session);
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(m.VideoModeByte(), 3);
  EXPECT_EQ(m.ColumnCount(), 80);
  // Background 0 is expected although the console began on blue. ShowHelpPage alone would have
  // kept the blue, as TextTakesTheConsoleBackground shows, so this proves that the reset comes
  // before the writing.
  ExpectPageShown(m, HelpSystemPage(), 0);
}

TEST(HelpIndexTest, EveryHelpSwitchAsCommandInAnyCase) {
  // Covers the question mark, the word and the letter, each bare and behind a slash or a dash,
  // with the letters in mixed case.
  for (const char* word : {"?", "/?", "-?", "HELP", "help", "/Help", "-HELP", "h", "/H", "-h"}) {
    // The messages of ExpectPageShown name just a row; the trace adds which word was being tried.
    SCOPED_TRACE(word);
    // A new machine for each word, so a page left by the word before cannot satisfy the check.
    TestMachine m({word});
    EXPECT_EQ(RunZobrix(m), 0);
    ExpectPageShown(m, HelpSystemPage(), 0);
  }
}

// Near misses: a doubled mark, a word with a mark behind it and a doubled letter. The whole word
// has to match, not just its beginning.
TEST(HelpIndexTest, NotAHelpSwitchShowsNoHelpPage) {
  for (const char* word : {"??", "HELP?", "hh"}) {
    TestMachine m({word});
    EXPECT_EQ(RunZobrix(m), 0);
    // Reads 33 characters from column 1 of row 9, where the page has its title; 33 is exactly the
    // length of the text compared.
    EXPECT_NE(m.TextAt(1, 9, 33), " Help: Using ZOBRIX's Help System") << word;
  }
}

}  // namespace
}  // namespace zobrix
