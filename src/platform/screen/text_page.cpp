// The text page model: video memory, BIOS data, cursor and console output.
#include "platform/screen/text_page.h"

#include <algorithm>
#include <cstring>

namespace zobrix {

namespace {

constexpr std::uint8_t Blank = 0x20;
constexpr std::uint8_t DefaultAttribute = 0x07;

// Cells count from 0, row by row, two bytes each: character, then attribute. The bound stops a
// count that runs past the page at its last whole cell.
void FillCells(VideoSegment& segment, std::size_t first_cell, std::size_t cell_count,
               std::uint8_t attribute) {
  for (std::size_t cell = first_cell; cell < first_cell + cell_count && cell * 2 + 1 < PageBytes;
       ++cell) {
    segment[cell * 2] = Blank;
    segment[cell * 2 + 1] = attribute;
  }
}

}  // namespace

TextPage::TextPage() {
  FillCells(colour_, 0, PageColumns * PageRows, DefaultAttribute);
  FillCells(mono_, 0, PageColumns * PageRows, DefaultAttribute);
}

// Clears nothing and leaves the cursor alone, but a change to or from mode 7 sends later console
// output to the other segment.
void TextPage::SetBiosData(std::uint8_t video_mode, std::uint8_t columns) {
  video_mode_ = video_mode;
  columns_ = columns;
}

// Every value other than MonoSegment gets the colour memory.
VideoSegment& TextPage::Segment(std::uint16_t segment) {
  return segment == MonoSegment ? mono_ : colour_;
}

const VideoSegment& TextPage::Segment(std::uint16_t segment) const {
  return segment == MonoSegment ? mono_ : colour_;
}

void TextPage::Poke(std::uint16_t segment, std::size_t offset, const std::uint8_t* bytes,
                    std::size_t count) {
  VideoSegment& target = Segment(segment);
  // This test also keeps the subtraction below from wrapping; bytes past the segment's end are
  // dropped.
  if (offset >= target.size()) return;
  std::memcpy(target.data() + offset, bytes, std::min(count, target.size() - offset));
}

// Reads the colour memory even in mode 7. Positions count from 1 and are not checked, so the
// caller must keep them on the page.
std::uint8_t TextPage::CharAt(int column, int row) const {
  return colour_[((row - 1) * PageColumns + (column - 1)) * 2];
}

std::uint8_t TextPage::AttributeAt(int column, int row) const {
  return colour_[((row - 1) * PageColumns + (column - 1)) * 2 + 1];
}

void TextPage::MoveCursor(int column, int row) {
  // A move to a cell off the screen leaves the cursor where it is.
  if (column < 1 || column > PageColumns || row < 1 || row > PageRows) return;
  cursor_column_ = column;
  cursor_row_ = row;
}

void TextPage::SetForeground(std::uint8_t colour) {
  // Bit 7 of the attribute is blink; colours 16 and up set it.
  text_attribute_ = static_cast<std::uint8_t>((text_attribute_ & 0x70) | (colour & 0x8F));
}

// Keeps the foreground and blink bits: background 1 turns 07h into 17h.
void TextPage::SetBackground(std::uint8_t colour) {
  text_attribute_ = static_cast<std::uint8_t>((text_attribute_ & 0x8F) | ((colour & 0x07) << 4));
}

void TextPage::SetTextMode3() {
  video_mode_ = 3;
  columns_ = PageColumns;
  // Blanks take the default attribute, while text_attribute_ stays as set for the writes that
  // follow. The mono memory is untouched.
  FillCells(colour_, 0, PageColumns * PageRows, DefaultAttribute);
  cursor_column_ = 1;
  cursor_row_ = 1;
}

void TextPage::ClearScreen() {
  FillCells(Segment(ConsoleSegment()), 0, PageColumns * PageRows, text_attribute_);
  cursor_column_ = 1;
  cursor_row_ = 1;
}

void TextPage::ClearToEndOfRow() {
  const std::size_t first = (cursor_row_ - 1) * PageColumns + (cursor_column_ - 1);
  // The cursor's own cell is included, and the cursor stays put.
  FillCells(Segment(ConsoleSegment()), first, PageColumns - (cursor_column_ - 1), text_attribute_);
}

// Apart from a moving backspace, control bytes are stored as characters; row ends come from
// WriteLineEnd.
void TextPage::WriteConsole(std::string_view text, Backspace backspace) {
  VideoSegment& segment = Segment(ConsoleSegment());
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == 0x08 && backspace == Backspace::MovesCursor) {
      // Erases nothing and stops at column 1, without going back a row.
      if (cursor_column_ > 1) --cursor_column_;
      continue;
    }
    const std::size_t offset = ((cursor_row_ - 1) * PageColumns + (cursor_column_ - 1)) * 2;
    segment[offset] = byte;
    segment[offset + 1] = text_attribute_;
    // Wraps at once, so the next offset is on the page; filling the bottom right cell therefore
    // scrolls.
    if (++cursor_column_ > PageColumns) {
      cursor_column_ = 1;
      AdvanceRow();
    }
  }
}

void TextPage::WriteLineEnd() {
  cursor_column_ = 1;
  AdvanceRow();
}

std::uint16_t TextPage::ConsoleSegment() const {
  return video_mode_ == 7 ? MonoSegment : ColourSegment;
}

void TextPage::AdvanceRow() {
  if (cursor_row_ < PageRows) {
    ++cursor_row_;
  } else {
    ScrollUp();
  }
}

void TextPage::ScrollUp() {
  VideoSegment& segment = Segment(ConsoleSegment());
  constexpr std::size_t row_bytes = PageColumns * 2;
  // The ranges overlap, which memcpy does not allow.
  std::memmove(segment.data(), segment.data() + row_bytes, PageBytes - row_bytes);
  // The new bottom row takes the colours in use.
  FillCells(segment, (PageRows - 1) * PageColumns, PageColumns, text_attribute_);
}

}  // namespace zobrix
