// The one-line editor of the rename command: the 17-byte title buffer, the
// cursor cell and the fresh state, the key rules and the drawing of the
// field on row 10.
#pragma once

#include <array>
#include <cstdint>

#include "platform/keys/dos_keys.h"
#include "platform/machine.h"

namespace zobrix {

// Cells 1 to 16 hold the title; cell 17 is the byte after it, carried
// through unchanged. On a Game Boy Color image cell 16 is the Color flag:
// the title is cells 1 to 15 and cell 16 is carried through too.
constexpr int TitleBufferCells = 17;
constexpr int LastTitleCell = 16;
using TitleBuffer = std::array<std::uint8_t, TitleBufferCells>;

enum class EditorOutcome {
  Editing,
  Accepted,  // Enter
  Aborted,   // Esc
};

class TitleEditor {
 public:
  explicit TitleEditor(const TitleBuffer& title);

  // Applies one key; the fresh state ends with the first key of any kind.
  EditorOutcome HandleKey(const Key& key);
  // Draws the field on row 10 (cell i at column i + 2) and puts the
  // hardware cursor under the cursor cell.
  void Draw(Machine& machine) const;

  const TitleBuffer& buffer() const { return buffer_; }
  // The byte of a cell, 1 to 17.
  std::uint8_t Cell(int cell) const { return buffer_[cell - 1]; }
  int cursor() const { return cursor_; }
  bool fresh() const { return fresh_; }
  // The last cell the editor changes: 16, or 15 on a Color image.
  int last_cell() const { return last_cell_; }

  friend bool operator==(const TitleEditor&, const TitleEditor&) = default;

 private:
  void HandleExtendedKey(std::uint8_t scan_code);
  void HandleCharacter(std::uint8_t character);
  void DeleteAtCursor();
  void ClearTitle();
  std::uint8_t& CellRef(int cell) { return buffer_[cell - 1]; }

  TitleBuffer buffer_;
  int last_cell_;
  int cursor_ = 1;
  bool fresh_ = true;
};

// Row and first column of the title field on the rename screen.
constexpr int TitleFieldRow = 10;
constexpr int TitleFieldColumn = 3;

}  // namespace zobrix
