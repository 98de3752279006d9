// The text-mode video state of the DOS machine: both video segments, the
// BIOS data bytes, the cursor, and the console with its colours.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zobrix {

constexpr std::uint16_t ColourSegment = 0xB800;
constexpr std::uint16_t MonoSegment = 0xB000;
constexpr int PageColumns = 80;
constexpr int PageRows = 25;
constexpr int PageBytes = PageColumns * PageRows * 2;  // 4000

using VideoSegment = std::array<std::uint8_t, PageBytes>;

// Cursor types as the BIOS sets them (interrupt 10h, AH = 01h).
constexpr std::uint16_t VisibleCursorType = 0x0506;
constexpr std::uint16_t HiddenCursorType = 0x2607;

class TextPage {
 public:
  TextPage();

  // BIOS data area: current video mode (0040:0049h) and text columns
  // (0040:004Ah).
  std::uint8_t video_mode() const { return video_mode_; }
  std::uint8_t columns() const { return columns_; }
  void SetBiosData(std::uint8_t video_mode, std::uint8_t columns);

  // Direct video memory access.
  VideoSegment& Segment(std::uint16_t segment);
  const VideoSegment& Segment(std::uint16_t segment) const;
  // Copies bytes into a segment from offset on; bytes past the segment's
  // end are dropped.
  void Poke(std::uint16_t segment, std::size_t offset, const std::uint8_t* bytes,
            std::size_t count);

  // The colour page's cell at a 1-based column and row.
  std::uint8_t CharAt(int column, int row) const;
  std::uint8_t AttributeAt(int column, int row) const;

  // Cursor, 1-based; the type decides whether it shows.
  int cursor_column() const { return cursor_column_; }
  int cursor_row() const { return cursor_row_; }
  void MoveCursor(int column, int row);
  std::uint16_t cursor_type() const { return cursor_type_; }
  void SetCursorType(std::uint16_t type) { cursor_type_ = type; }
  bool CursorVisible() const { return (cursor_type_ & 0x2000) == 0; }

  // Console colours: attribute = foreground + 16 * background.
  std::uint8_t text_attribute() const { return text_attribute_; }
  void SetForeground(std::uint8_t colour);
  void SetBackground(std::uint8_t colour);

  // BIOS mode 3: 80x25 colour text, cleared, cursor at column 1, row 1.
  void SetTextMode3();
  // Clears the whole page in the console colours; cursor to column 1, row 1.
  void ClearScreen();
  // Clears from the cursor to the end of its row in the console colours.
  void ClearToEndOfRow();
  // What a backspace (08h) in console output does.
  enum class Backspace { MovesCursor, IsGlyph };
  // Console output at the cursor: every byte is a glyph except backspace,
  // which by default moves one column back. Wraps at column 80 and scrolls
  // at row 25.
  void WriteConsole(std::string_view text, Backspace backspace = Backspace::MovesCursor);
  // Line end: column 1 of the next row, scrolling at row 25.
  void WriteLineEnd();

 private:
  std::uint16_t ConsoleSegment() const;
  void AdvanceRow();
  void ScrollUp();

  VideoSegment colour_{};
  VideoSegment mono_{};
  std::uint8_t video_mode_ = 3;
  std::uint8_t columns_ = PageColumns;
  int cursor_column_ = 1;
  int cursor_row_ = 1;
  std::uint16_t cursor_type_ = VisibleCursorType;
  std::uint8_t text_attribute_ = 0x07;
};

}  // namespace zobrix
