// Tests of the title editor: the key rules as a table of key scripts, and
// the drawing of the title field.
#include "rewrite/title_editor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/testing/test_machine.h"

namespace zobrix::testing {
namespace {

// The title every script starts from: seven letters, nine zero bytes, and
// cell 17, which no key may change.
const std::string StartTitle = std::string("POKEMON") + std::string(9, '\0');
// A visible letter, neither blank nor zero, so a Delete that pulled this cell into the title, or a
// blanking that ran one cell too far, would show up in the checks.
constexpr char Cell17 = 'Q';

// The string must hold at least 16 characters, because each is read by index; shorter titles are
// padded by the caller. Cell n of the screen field is index n - 1 here, so the guard cell 17 is
// index 16.
TitleBuffer MakeBuffer(const std::string& title16) {
  TitleBuffer buffer{};
  for (int i = 0; i < 16; ++i) buffer[i] = static_cast<std::uint8_t>(title16[i]);
  buffer[16] = static_cast<std::uint8_t>(Cell17);
  return buffer;
}

// Turns text into one character key per byte. A \r in the text works as the Enter key, which is
// how the scripts that expect Accepted end. The cast keeps a byte above 7Fh from turning negative
// where char is signed.
std::vector<Key> Chars(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(CharKey(static_cast<std::uint8_t>(c)));
  return keys;
}

std::vector<Key> Repeat(Key key, int count) {
  return std::vector<Key>(count, key);
}

// Joins two scripts; the left one is taken by value, so it can be extended in place. A bare brace
// list cannot be an operand of +, which is why single keys in the tables are spelled
// std::vector<Key>{Delete}.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Extended and character keys are separate kinds even where their codes agree:
// CharKey(keys::Enter) accepts the title, while ExtendedKey(keys::Enter) is ignored, as the
// ExtendedKeysIgnored case checks.
const Key Left = ExtendedKey(scan::Left);
const Key Right = ExtendedKey(scan::Right);
const Key Delete = ExtendedKey(scan::Delete);
const Key Backspace = CharKey(keys::Backspace);
const Key CtrlBackspace = CharKey(keys::CtrlBackspace);
const Key Enter = CharKey(keys::Enter);
const Key Esc = CharKey(keys::Escape);

std::string Blanks(int n) {
  return std::string(n, ' ');
}

// One key script and the state it must leave, starting from StartTitle. The cursor counts cells
// from 1 and may reach 17, one past the title: typing A, B and C leaves it at 4. The stream
// operator makes a failure name the case instead of dumping its keys.
struct EditorCase {
  const char* name;
  std::vector<Key> script;
  std::string title;  // the 16 title bytes afterwards
  int cursor;
  EditorOutcome outcome;  // of the last key
  friend std::ostream& operator<<(std::ostream& out, const EditorCase& c) { return out << c.name; }
};

class RewriteTitleEditorTest : public ::testing::TestWithParam<EditorCase> {};

TEST_P(RewriteTitleEditorTest, ScriptGivesTitle) {
  const EditorCase& c = GetParam();
  TitleEditor editor(MakeBuffer(StartTitle));
  // Editing is the state before any key, so the check at the top of the loop passes for the first
  // one.
  EditorOutcome outcome = EditorOutcome::Editing;
  for (const Key& key : c.script) {
    // Only the last key of a script may end the editor. A fatal assertion stops here, since what
    // follows an accepted or aborted title is not part of the table.
    ASSERT_EQ(outcome, EditorOutcome::Editing) << "a key after the editor ended";
    outcome = editor.HandleKey(key);
    // Every key ends the fresh state, even one that is otherwise ignored or a Backspace with
    // nothing before it.
    EXPECT_FALSE(editor.fresh());
  }
  const TitleBuffer& buffer = editor.buffer();
  // Built from a range, not from a C string, because untouched cells hold zero bytes that would
  // cut the text short.
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 16), c.title);
  EXPECT_EQ(buffer[16], Cell17);
  EXPECT_EQ(editor.cursor(), c.cursor);
  EXPECT_EQ(outcome, c.outcome);
}

// Parentheses matter: braces would make a string of two characters, 9 and 0. Seven letters and
// these nine bytes fill the 16 cells.
const std::string Zeros9(9, '\0');

// A character as the first key blanks the whole title and starts at cell 1; after any other first
// key, typing overwrites single cells. So Right, X turns POKEMON into PXKEMON with the cursor at
// 3. Delete pulls the later cells left and puts a blank in cell 16: from cell 4, two of them
// remove E and M, giving POKON, nine zeros and two blanks. Backspace blanks the cell before the
// cursor without a shift. The names become test names, so they must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(
    RewriteKeys, RewriteTitleEditorTest,
    ::testing::Values(
        EditorCase{"EnterFirstKeepsTitle", {Enter}, StartTitle, 1, EditorOutcome::Accepted},
        EditorCase{"TypingFirstReplacesTitle", Chars("ABC\r"), "ABC" + Blanks(13), 4,
                   EditorOutcome::Accepted},
        EditorCase{"RightThenXReplacesCell2", std::vector<Key>{Right} + Chars("X\r"),
                   "PXKEMON" + Zeros9, 3, EditorOutcome::Accepted},
        EditorCase{"DeleteAtCell16BlanksIt", Repeat(Right, 15) + std::vector<Key>{Delete},
                   "POKEMON" + std::string(8, '\0') + " ", 16, EditorOutcome::Editing},
        EditorCase{"DeleteAtCell17ChangesNothing", Repeat(Right, 16) + std::vector<Key>{Delete},
                   StartTitle, 17, EditorOutcome::Editing},
        EditorCase{"DeleteAtCell1ShiftsTheRestLeft",
                   {Delete},
                   "OKEMON" + Zeros9 + " ",
                   1,
                   EditorOutcome::Editing},
        EditorCase{"DeleteInTheMiddle", Repeat(Right, 3) + std::vector<Key>{Delete, Delete},
                   "POKON" + Zeros9 + "  ", 4, EditorOutcome::Editing},
        EditorCase{"BackspaceBlanksTheCellBefore", Chars("AB") + std::vector<Key>{Backspace},
                   "A" + Blanks(15), 2, EditorOutcome::Editing},
        EditorCase{"BackspaceAtCell1DoesNothingButEndsFresh",
                   std::vector<Key>{Backspace} + Chars("Z"), "ZOKEMON" + Zeros9, 2,
                   EditorOutcome::Editing},
        EditorCase{"BackspaceDoesNotShift", Repeat(Right, 3) + std::vector<Key>{Backspace},
                   "PO EMON" + Zeros9, 3, EditorOutcome::Editing},
        EditorCase{
            "CtrlBackspaceBlanksAll", {CtrlBackspace}, Blanks(16), 1, EditorOutcome::Editing},
        EditorCase{"CtrlBackspaceThenType",
                   std::vector<Key>{Right, Right, CtrlBackspace} + Chars("Z"), "Z" + Blanks(15), 2,
                   EditorOutcome::Editing},
        EditorCase{"BlankFirstClearsTheField", Chars(" \r"), Blanks(16), 2,
                   EditorOutcome::Accepted},
        EditorCase{"SeventeenthCharacterIsDropped", Chars("ABCDEFGHIJKLMNOPQ"), "ABCDEFGHIJKLMNOP",
                   17, EditorOutcome::Editing},
        EditorCase{
            "ExtendedKeysIgnored",
            std::vector<Key>{ExtendedKey(scan::Up), ExtendedKey(scan::Home), ExtendedKey(scan::End),
                             ExtendedKey(scan::F1), ExtendedKey(scan::PageDown),
                             ExtendedKey(scan::Insert), ExtendedKey(scan::Unknown),
                             ExtendedKey(keys::Enter), ExtendedKey(keys::Escape), ExtendedKey('A')},
            StartTitle, 1, EditorOutcome::Editing},
        EditorCase{"ExtendedKeyEndsFreshSoTypingOverwrites",
                   std::vector<Key>{ExtendedKey(scan::Up)} + Chars("Z"), "ZOKEMON" + Zeros9, 2,
                   EditorOutcome::Editing},
        EditorCase{"LeftStopsAtCell1", std::vector<Key>{Left, Left} + Chars("Z"),
                   "ZOKEMON" + Zeros9, 2, EditorOutcome::Editing},
        EditorCase{"RightStopsAtCell17", Repeat(Right, 20) + Chars("X"), StartTitle, 17,
                   EditorOutcome::Editing},
        EditorCase{"RightToTheEndThenLeftTypesCell16",
                   Repeat(Right, 20) + std::vector<Key>{Left} + Chars("X"),
                   "POKEMON" + std::string(8, '\0') + "X", 17, EditorOutcome::Editing},
        EditorCase{"ZeroBytesNotTouchedStay", Repeat(Right, 8) + Chars("X"),
                   "POKEMON" + std::string(1, '\0') + "X" + std::string(7, '\0'), 10,
                   EditorOutcome::Editing},
        EditorCase{"OtherControlAndHighKeysIgnored",
                   std::vector<Key>{CharKey(0x01), CharKey(0x09), CharKey(0xE9), CharKey(0x80)} +
                       Chars("A"),
                   "AOKEMON" + Zeros9, 2, EditorOutcome::Editing},
        EditorCase{"EscAborts", Chars("A") + std::vector<Key>{Esc}, "A" + Blanks(15), 2,
                   EditorOutcome::Aborted}),
    [](const ::testing::TestParamInfo<EditorCase>& info) { return std::string(info.param.name); });

// A Game Boy Color image: cell 16 holds the Color flag (80h or C0h), the
// title is cells 1 to 15 and the cursor stops at cell 16. Every script runs
// with both flags; the flag is never changed.
const std::string ColorTitle = "CITY" + Blanks(4) + "BUILDER";  // 15 cells

// There is no outcome field, because no script here contains Enter or Esc and each key must return
// Editing. The cursor ranges from 1 to 16, one less than for a 16-cell title.
struct ColorCase {
  const char* name;
  std::vector<Key> script;
  std::string title;  // the 15 title bytes afterwards
  int cursor;
  friend std::ostream& operator<<(std::ostream& out, const ColorCase& c) { return out << c.name; }
};

class RewriteColorTitleEditorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(RewriteColorTitleEditorTest, ScriptGivesFifteenCellsAndKeepsTheFlag) {
  const ColorCase& c = GetParam();
  for (const char flag : {'\x80', '\xC0'}) {
    // The cast through an unsigned byte makes the trace read 128 or 192; a signed char would give
    // negative numbers.
    SCOPED_TRACE(static_cast<int>(static_cast<std::uint8_t>(flag)));
    // A new editor for each flag, so that the script's first key meets a fresh title both times.
    TitleEditor editor(MakeBuffer(ColorTitle + flag));
    for (const Key& key : c.script) EXPECT_EQ(editor.HandleKey(key), EditorOutcome::Editing);
    const TitleBuffer& buffer = editor.buffer();
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 15), c.title);
    EXPECT_EQ(buffer[15], static_cast<std::uint8_t>(flag));
    EXPECT_EQ(buffer[16], Cell17);
    EXPECT_EQ(editor.cursor(), c.cursor);
  }
}

// The same rules with the right edge moved one cell left. Twenty Rights stop at cell 16, where a
// typed character is dropped; one Left goes to cell 15, X replaces the R of BUILDER, and the
// cursor returns to 16. Delete at cell 1 moves cells 2 to 15 and blanks cell 15, so the flag is
// never pulled into the title.
INSTANTIATE_TEST_SUITE_P(
    RewriteKeys, RewriteColorTitleEditorTest,
    ::testing::Values(
        ColorCase{"TypingFirstClearsFifteenCells", Chars("ABC"), "ABC" + Blanks(12), 4},
        ColorCase{"SixteenthCharacterIsDropped", Chars("ABCDEFGHIJKLMNOPQ"), "ABCDEFGHIJKLMNO", 16},
        ColorCase{"RightStopsAtCell16", Repeat(Right, 20) + Chars("X"), ColorTitle, 16},
        ColorCase{"LeftFromTheStopTypesCell15",
                  Repeat(Right, 20) + std::vector<Key>{Left} + Chars("X"),
                  "CITY" + Blanks(4) + "BUILDEX", 16},
        ColorCase{"BackspaceAtTheStopBlanksCell15", Repeat(Right, 20) + std::vector<Key>{Backspace},
                  "CITY" + Blanks(4) + "BUILDE ", 15},
        ColorCase{"DeleteAtCell1ShiftsUpToCell15", {Delete}, "ITY" + Blanks(4) + "BUILDER ", 1},
        ColorCase{"DeleteAtCell15BlanksIt", Repeat(Right, 14) + std::vector<Key>{Delete},
                  "CITY" + Blanks(4) + "BUILDE ", 15},
        ColorCase{"DeleteAtTheStopChangesNothing", Repeat(Right, 15) + std::vector<Key>{Delete},
                  ColorTitle, 16},
        ColorCase{"CtrlBackspaceBlanksFifteenCells", std::vector<Key>{Right, CtrlBackspace},
                  Blanks(15), 1}),
    [](const ::testing::TestParamInfo<ColorCase>& info) { return std::string(info.param.name); });

// Only 80h and C0h mark a Color image: any other byte in cell 16 is title.
TEST(RewriteColorTitleEditorTest, OtherBytesInCell16AreTitle) {
  // 81h and C1h share their high bits with the real flags, so a test of bit 7 alone would fail
  // here: the whole byte has to match.
  for (const char other : {'\x00', '\x40', '\x81', '\xC1', '\x20'}) {
    // Appending a char keeps the 00h case at 16 characters; a C string would end before it.
    TitleEditor editor(MakeBuffer(ColorTitle + other));
    // This blanks all 16 cells and ends the fresh state, so the letters below go in one by one: A
    // to P fill the title and Q is dropped at cell 17.
    editor.HandleKey(CtrlBackspace);
    for (const Key& key : Chars("ABCDEFGHIJKLMNOPQ")) editor.HandleKey(key);
    const TitleBuffer& buffer = editor.buffer();
    // The unary plus promotes the byte to int, so a failure prints a number and not a raw
    // character.
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 16), "ABCDEFGHIJKLMNOP") << +other;
    EXPECT_EQ(editor.cursor(), 17);
  }
}

TEST(RewriteTitleEditorDrawTest, ColorFlagCellIsABlankOfTheBoxAndShadingStartsAtCell15) {
  // The fresh pass leaves the cursor on cell 1, column 3. In the other, twenty Rights stop on the
  // flag cell, column 18. Cell n is drawn in column n + 2 of row 10.
  for (const bool fresh : {true, false}) {
    SCOPED_TRACE(fresh ? "fresh" : "edited");
    TestMachine m;
    TitleEditor editor(MakeBuffer("HELLO" + Blanks(10) + "\xC0"));
    if (!fresh) {
      for (int i = 0; i < 20; ++i) editor.HandleKey(Right);
    }
    editor.Draw(m);
    for (int cell = 1; cell <= 5; ++cell) {
      EXPECT_EQ(m.CharAt(cell + 2, 10), static_cast<std::uint8_t>("HELLO"[cell - 1]));
      EXPECT_EQ(m.AttributeAt(cell + 2, 10), fresh ? 0x2F : 0x0A) << cell;
    }
    // The trailing blanks are counted back from cell 15. If the flag counted as title text, it
    // would end the title and none of these ten cells would be shaded.
    for (int cell = 6; cell <= 15; ++cell) {
      EXPECT_EQ(m.CharAt(cell + 2, 10), 0xB0) << cell;
      EXPECT_EQ(m.AttributeAt(cell + 2, 10), 0x0A) << cell;
    }
    // The flag byte itself is not shown, and its cell keeps the box's colour even when the cursor
    // stands on it.
    EXPECT_EQ(m.CharAt(18, 10), ' ');
    EXPECT_EQ(m.AttributeAt(18, 10), 0x07);
    EXPECT_EQ(m.CursorColumn(), fresh ? 3 : 18);
    EXPECT_EQ(m.CursorRow(), 10);
  }
}

TEST(RewriteTitleEditorDrawTest, FreshTitleIsHighlightedUpToItsLastNonBlank) {
  TestMachine m;
  TitleEditor editor(MakeBuffer("HELLO" + Blanks(11)));
  editor.Draw(m);
  for (int cell = 1; cell <= 5; ++cell) {
    EXPECT_EQ(m.CharAt(cell + 2, 10), static_cast<std::uint8_t>("HELLO"[cell - 1]));
    EXPECT_EQ(m.AttributeAt(cell + 2, 10), 0x2F) << cell;  // white on green
  }
  // Without a Color flag the shading runs on through cell 16.
  for (int cell = 6; cell <= 16; ++cell) {
    EXPECT_EQ(m.CharAt(cell + 2, 10), 0xB0) << cell;  // light shade
    EXPECT_EQ(m.AttributeAt(cell + 2, 10), 0x0A) << cell;
  }
  EXPECT_EQ(m.CursorColumn(), 3);
  EXPECT_EQ(m.CursorRow(), 10);
}

TEST(RewriteTitleEditorDrawTest, AfterTheFirstKeyTheCursorCellIsWhiteOnBlack) {
  TestMachine m;
  // Cells 1 to 5 hold the text with a blank in cell 3, cells 6 to 14 zero bytes, and cells 15 and
  // 16 blanks. A zero byte is not a blank, so the marked run covers only the last two cells.
  TitleEditor editor(MakeBuffer("AB CD" + std::string(9, '\0') + "  "));
  editor.HandleKey(Right);
  editor.HandleKey(Right);  // cursor on cell 3, a blank inside the title
  editor.Draw(m);
  EXPECT_EQ(m.AttributeAt(3, 10), 0x0A);
  EXPECT_EQ(m.AttributeAt(4, 10), 0x0A);
  EXPECT_EQ(m.CharAt(5, 10), ' ');  // an inner blank is not marked
  EXPECT_EQ(m.AttributeAt(5, 10), 0x0F);
  // Zero bytes show as their raw byte, unmarked.
  EXPECT_EQ(m.CharAt(8, 10), 0x00);
  EXPECT_EQ(m.AttributeAt(8, 10), 0x0A);
  // The two trailing blanks are marked.
  EXPECT_EQ(m.CharAt(17, 10), 0xB0);
  EXPECT_EQ(m.CharAt(18, 10), 0xB0);
  EXPECT_EQ(m.CursorColumn(), 5);
}

TEST(RewriteTitleEditorDrawTest, MarkingOverridesTheCursorCellAndCoversSixteenBlanks) {
  TestMachine m;
  TitleEditor editor(MakeBuffer(Blanks(16)));
  // The cursor is now on cell 2, which would be 0Fh inside a title; as a trailing blank it keeps
  // the shading colour 0Ah.
  editor.HandleKey(Right);
  editor.Draw(m);
  for (int cell = 1; cell <= 16; ++cell) {
    EXPECT_EQ(m.CharAt(cell + 2, 10), 0xB0) << cell;
    EXPECT_EQ(m.AttributeAt(cell + 2, 10), 0x0A) << cell;
  }
  EXPECT_EQ(m.CursorColumn(), 4);
}

TEST(RewriteTitleEditorDrawTest, CursorPastTheTitleStandsInColumn19) {
  TestMachine m;
  TitleEditor editor(MakeBuffer(StartTitle));
  // Sixteen steps take the cursor from cell 1 to cell 17, so no title cell may carry the cursor's
  // colour.
  for (int i = 0; i < 16; ++i) editor.HandleKey(Right);
  editor.Draw(m);
  EXPECT_EQ(m.CursorColumn(), 19);
  for (int cell = 1; cell <= 16; ++cell) EXPECT_EQ(m.AttributeAt(cell + 2, 10), 0x0A) << cell;
}

}  // namespace
}  // namespace zobrix::testing
