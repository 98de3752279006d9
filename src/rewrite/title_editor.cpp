#include "rewrite/title_editor.h"

#include <string_view>

#include "cartridge/rom_classification.h"
#include "shell/screen.h"
#include "text/text_helpers.h"

namespace zobrix {

namespace {

constexpr std::uint8_t Blank = 0x20;
constexpr std::uint8_t LightShade = 0xB0;

void DrawCell(Machine& machine, int cell, std::uint8_t byte, std::uint8_t foreground,
              std::uint8_t background) {
  const char glyph = static_cast<char>(byte);
  WriteAt(machine, cell + TitleFieldColumn - 1, TitleFieldRow, std::string_view(&glyph, 1),
          foreground, background);
}

}  // namespace

TitleEditor::TitleEditor(const TitleBuffer& title)
    : buffer_(title),
      last_cell_(IsColorFlag(title[rom_offset::ColorFlag - rom_offset::Title])
                     ? static_cast<int>(ColorTitleLength)
                     : LastTitleCell) {}

EditorOutcome TitleEditor::HandleKey(const Key& key) {
  EditorOutcome outcome = EditorOutcome::Editing;
  if (key.extended) {
    HandleExtendedKey(key.code);
  } else if (key.code == keys::Enter) {
    outcome = EditorOutcome::Accepted;
  } else if (key.code == keys::Escape) {
    outcome = EditorOutcome::Aborted;
  } else {
    HandleCharacter(key.code);
  }
  // Cleared last because HandleCharacter still reads it. An arrow key clears it too, so a letter
  // typed after one overwrites a single cell and keeps the rest.
  fresh_ = false;
  return outcome;
}

void TitleEditor::HandleExtendedKey(std::uint8_t scan_code) {
  switch (scan_code) {
    case scan::Left:
      if (cursor_ > 1) --cursor_;
      break;
    case scan::Right:
      if (cursor_ <= last_cell_) ++cursor_;
      break;
    case scan::Delete:
      DeleteAtCursor();
      break;
    default:
      break;  // no other extended key edits the title
  }
}

void TitleEditor::HandleCharacter(std::uint8_t character) {
  if (character == keys::Backspace) {
    if (cursor_ > 1) {
      --cursor_;
      CellRef(cursor_) = Blank;
    }
  } else if (character == keys::CtrlBackspace) {
    ClearTitle();
    cursor_ = 1;
  } else if (IsPrintableAscii(static_cast<char>(character))) {
    // The first key typed replaces the old title instead of editing it.
    if (fresh_) ClearTitle();
    if (cursor_ <= last_cell_) {
      CellRef(cursor_) = character;
      ++cursor_;
    }
  }
}

void TitleEditor::DeleteAtCursor() {
  if (cursor_ > last_cell_) return;
  for (int cell = cursor_; cell < last_cell_; ++cell) CellRef(cell) = Cell(cell + 1);
  CellRef(last_cell_) = Blank;
}

void TitleEditor::ClearTitle() {
  for (int cell = 1; cell <= last_cell_; ++cell) CellRef(cell) = Blank;
}

void TitleEditor::Draw(Machine& machine) const {
  // The fresh title on green; then the cursor cell alone in white.
  for (int cell = 1; cell <= last_cell_; ++cell) {
    const std::uint8_t foreground = fresh_ || cell == cursor_ ? colour::White : colour::LightGreen;
    DrawCell(machine, cell, Cell(cell), foreground, fresh_ ? colour::Green : colour::Black);
  }
  // The Color flag is no part of the title: its cell is the box's blank.
  for (int cell = last_cell_ + 1; cell <= LastTitleCell; ++cell) {
    DrawCell(machine, cell, Blank, colour::LightGrey, colour::Black);
  }
  // Trailing blanks show as light shade, so the title's real end is seen.
  for (int cell = last_cell_; cell >= 1 && Cell(cell) == Blank; --cell) {
    DrawCell(machine, cell, LightShade, colour::LightGreen, colour::Black);
  }
  machine.MoveCursor(cursor_ + TitleFieldColumn - 1, TitleFieldRow);
}

}  // namespace zobrix
