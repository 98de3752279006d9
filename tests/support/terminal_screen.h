// A small terminal for the tests: replays the bytes a display sends, keeps
// the glyphs a user would see, and names the first byte that a real
// terminal would take as a control instead of a glyph.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zobrix {
class TextPage;
}

namespace zobrix::testing {

class TerminalScreen {
 public:
  explicit TerminalScreen(int columns = 80, int rows = 25);

  // Replays bytes. Glyphs are UTF-8 text; the only controls a display of
  // ours may send are CR, LF, BS and the CSI sequences for cursor moves,
  // clearing, colours, cursor visibility and line wrap. Anything else (a
  // stray control byte, ESC outside those sequences, invalid UTF-8, a C1
  // control) is recorded as the problem and the replay stops there.
  void Feed(std::string_view bytes);

  // Empty while every byte was a glyph or an allowed sequence.
  const std::string& problem() const { return problem_; }
  // The glyph in a 1-based cell (" " for a cell nothing was written to).
  const std::string& Glyph(int column, int row) const;
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool line_wrap() const { return line_wrap_; }
  // True when the last colour sequence reset the colours (SGR 0 or none).
  bool colours_reset() const { return colours_reset_; }
  // How often a line feed at the bottom row scrolled the screen.
  int scrolls() const { return scrolls_; }

 private:
  void Fail(std::string why, std::size_t at);
  std::size_t FeedSequence(std::string_view bytes, std::size_t at);
  void ApplyCsi(std::string_view parameters, char final_byte, std::size_t at);
  void PutGlyph(std::string glyph);
  void LineFeed();
  std::string& Cell(int column, int row);

  int columns_;
  int rows_;
  std::vector<std::string> cells_;
  int column_ = 1;
  int row_ = 1;
  bool pending_wrap_ = false;
  bool cursor_visible_ = true;
  bool line_wrap_ = true;
  bool colours_reset_ = true;
  int scrolls_ = 0;
  std::string problem_;
};

// For text meant to be nothing but glyphs and line ends (a pipe's output,
// a listing line): a description of the first byte that is a control other
// than LF, ESC, DEL, a C1 control or invalid UTF-8; empty when clean.
std::string FindNonGlyphBytes(std::string_view text);

// Shows the page the two ways a host shows it: as pipe text (glyphs and
// line ends only) and as terminal bytes in every colour mode, drawn from
// scratch and finished, replayed on a TerminalScreen (glyphs and our own
// sequences only; every cell the glyph of its byte; cursor where the page
// has it; colours reset and line wrap back on at the end). Returns the
// first problem, or an empty text.
std::string FindPageDisplayProblem(const TextPage& page);

}  // namespace zobrix::testing
