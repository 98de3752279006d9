// Carrying out terminal sequences with the console's calls.
#include "platform/windows/console_sequence_player.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>
#include <vector>

#include "platform/screen/terminal_renderer.h"
#include "platform/windows/wide_text.h"

namespace zobrix::windows {

namespace {

// CUU, CUD, CUF and CUB: the way each moves the cursor.
struct RelativeMove {
  char final_byte;
  int column_step;
  int row_step;
};
constexpr std::array<RelativeMove, 4> RelativeMoves = {
    {{'A', 0, -1}, {'B', 0, 1}, {'C', 1, 0}, {'D', -1, 0}}};

// The first of the nearest colours, where several are as near.
int FindNearestConsoleColour(const Rgb& wanted) {
  // The squared distance needs no root, as only the order of the distances counts.
  const auto distance = [&wanted](const Rgb& c) {
    return (c.red - wanted.red) * (c.red - wanted.red) +
           (c.green - wanted.green) * (c.green - wanted.green) +
           (c.blue - wanted.blue) * (c.blue - wanted.blue);
  };
  const auto nearest =
      std::min_element(VgaPalette.begin(), VgaPalette.end(),
                       [&](const Rgb& a, const Rgb& b) { return distance(a) < distance(b); });
  return static_cast<int>(nearest - VgaPalette.begin());
}

// A field that is empty or too large for an int gives 0, because from_chars then leaves the value
// alone: "1;;31" gives 1, 0, 31.
std::vector<int> ParseNumbers(std::string_view parameters) {
  std::vector<int> numbers;
  std::size_t start = 0;
  // The test is <= so that empty parameters still give one 0, which makes a bare CSI m a reset.
  while (start <= parameters.size()) {
    std::size_t end = parameters.find(';', start);
    if (end == std::string_view::npos) end = parameters.size();
    int value = 0;
    std::from_chars(parameters.data() + start, parameters.data() + end, value);
    numbers.push_back(value);
    start = end + 1;
  }
  return numbers;
}

// A missing count and a 0 both stand for 1: CSI H goes to row 1, column 1, and CSI 0 A moves up
// one row.
int ReadCount(const std::vector<int>& numbers, std::size_t index) {
  return index < numbers.size() && numbers[index] > 0 ? numbers[index] : 1;
}

// The number of bytes of the UTF-8 sequence its first byte begins.
std::size_t MeasureUtf8Sequence(unsigned char lead) {
  return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

bool ConsoleShowsSequencesAsText(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO before{};
  if (::GetConsoleScreenBufferInfo(output, &before) == 0) return false;
  constexpr char Probe[] = "\x1b[0m";
  DWORD written = 0;
  ::WriteFile(output, Probe, sizeof Probe - 1, &written, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO after{};
  if (::GetConsoleScreenBufferInfo(output, &after) == 0) return false;
  if (after.dwCursorPosition.X == before.dwCursorPosition.X &&
      after.dwCursorPosition.Y == before.dwCursorPosition.Y) {
    return false;
  }
  // The probe is four bytes long, so where each was shown as a character, four cells from the old
  // cursor position are blanked.
  DWORD blanked = 0;
  ::FillConsoleOutputCharacterW(output, L' ', sizeof Probe - 1, before.dwCursorPosition, &blanked);
  ::FillConsoleOutputAttribute(output, before.wAttributes, sizeof Probe - 1,
                               before.dwCursorPosition, &blanked);
  ::SetConsoleCursorPosition(output, before.dwCursorPosition);
  return true;
}

// The low four bits of an attribute are the foreground and the next four the background: 0x07
// gives 7 on 0. That default stays when the console gives no information.
ConsoleSequencePlayer::ConsoleSequencePlayer(HANDLE output) : output_(output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(output_, &info) != 0) default_attribute_ = info.wAttributes;
  foreground_ = default_attribute_ & 0x0F;
  background_ = (default_attribute_ >> 4) & 0x0F;
  applied_attribute_ = default_attribute_;
}

// Glyphs gather in text_ so that a run of them takes one console write. An escape sequence or the
// end of the bytes writes them out.
void ConsoleSequencePlayer::Play(std::string_view more) {
  // The start of a sequence cut off last time comes first.
  std::string bytes = std::exchange(pending_, {});
  bytes.append(more);
  std::size_t i = 0;
  while (i < bytes.size() && !broken_) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1B) {
      i = PlayEscape(bytes, i);
      continue;
    }
    const std::size_t length = MeasureUtf8Sequence(byte);
    // A character whose last bytes have not come yet waits in pending_ for the next call, as half
    // of it could not be converted.
    if (i + length > bytes.size()) {
      pending_ = bytes.substr(i);
      break;
    }
    text_.append(bytes, i, length);
    i += length;
  }
  FlushText();
}

void ConsoleSequencePlayer::LeaveDefaultColours() {
  if (broken_) return;
  LeaveDefaultColoursAtCursor(output_, default_attribute_);
  // The call above changed the console's attribute directly; without this line ApplyAttribute
  // would compare with an old one and could skip a change that is needed.
  applied_attribute_ = default_attribute_;
}

// Returns the index where Play goes on. For ESC [ 3 1 m at 0, end is 4, the parameters are "31"
// and the result is 5. After an ESC without '[', only the ESC is skipped and the next byte is
// played as usual.
std::size_t ConsoleSequencePlayer::PlayEscape(std::string_view bytes, std::size_t start) {
  if (start + 1 < bytes.size() && bytes[start + 1] != '[') return start + 1;  // no CSI: dropped
  // The parameters the renderer sends: digits, ';' and '?'.
  const std::size_t end = bytes.find_first_not_of("0123456789;?", start + 2);
  // No final byte yet, or only the ESC itself: the whole beginning is kept and read again with the
  // next bytes.
  if (end == std::string_view::npos) {
    pending_ = std::string(bytes.substr(start));
    return bytes.size();
  }
  // Earlier text must go out first, while the cursor and colours are still those it was sent
  // under.
  FlushText();
  PlayCsi(bytes.substr(start + 2, end - start - 2), bytes[end]);
  return end + 1;
}

void ConsoleSequencePlayer::PlayCsi(std::string_view parameters, char final_byte) {
  if (!parameters.empty() && parameters[0] == '?') {
    PlayPrivateMode(parameters.substr(1), final_byte);
    return;
  }
  const std::vector<int> n = ParseNumbers(parameters);
  for (const RelativeMove& move : RelativeMoves) {
    if (move.final_byte != final_byte) continue;
    const int count = ReadCount(n, 0);
    MoveCursor(move.column_step * count, move.row_step * count, 0, 0);
    return;
  }
  // The row comes first in CSI H but second in MoveCursor: "5;10" is row 5, column 10.
  if (final_byte == 'H') MoveCursor(0, 0, ReadCount(n, 1), ReadCount(n, 0));
  if (final_byte == 'G') MoveCursor(0, 0, ReadCount(n, 0), 0);
  if (final_byte == 'J' && parameters == "2") ClearWindow();
  if (final_byte == 'm') PlaySgr(parameters);
}

// Changes only the player's own colours. The console gets them in ApplyAttribute, before the next
// text, so several colour sequences in a row cost at most one call.
void ConsoleSequencePlayer::PlaySgr(std::string_view parameters) {
  const std::vector<int> n = ParseNumbers(parameters);
  for (std::size_t k = 0; k < n.size(); ++k) {
    const int code = n[k];
    if (code == 0) {
      foreground_ = default_attribute_ & 0x0F;
      background_ = (default_attribute_ >> 4) & 0x0F;
      reverse_ = false;
    } else if ((code == 38 || code == 48) && k + 4 < n.size() && n[k + 1] == 2) {
      const int colour = FindNearestConsoleColour(Rgb{n[k + 2], n[k + 3], n[k + 4]});
      (code == 38 ? foreground_ : background_) = colour;
      // Skips the 2 and the three components, which would otherwise be read as codes of their own:
      // a red of 31 would set a foreground.
      k += 4;
    } else if (code >= 30 && code <= 37) {
      // The console's colour bits run the other way from ANSI's: red is 1 in ANSI but 4 in an
      // attribute, so the number goes through the table.
      foreground_ = AnsiColourOfTextColour[static_cast<std::size_t>(code - 30)];
    } else if (code >= 90 && code <= 97) {
      // Adding 8 sets the intensity bit: 90 to 97 are the bright colours.
      foreground_ = 8 + AnsiColourOfTextColour[static_cast<std::size_t>(code - 90)];
    } else if (code >= 40 && code <= 47) {
      background_ = AnsiColourOfTextColour[static_cast<std::size_t>(code - 40)];
    } else if (code == 39) {
      foreground_ = default_attribute_ & 0x0F;
    } else if (code == 49) {
      background_ = (default_attribute_ >> 4) & 0x0F;
    } else if (code == 7 || code == 27) {
      // Kept as a flag, with both colours left in place, so that 27 undoes it and colours set
      // meanwhile still land on the right side.
      reverse_ = code == 7;
    }
  }
}

void ConsoleSequencePlayer::PlayPrivateMode(std::string_view mode, char final_byte) {
  if (final_byte != 'h' && final_byte != 'l') return;
  const bool on = final_byte == 'h';
  if (mode == "25") {
    CONSOLE_CURSOR_INFO cursor{};
    // The size must be from 1 to 100 for the console to accept it, so the 0 of an empty structure
    // would not do.
    if (::GetConsoleCursorInfo(output_, &cursor) == 0) cursor.dwSize = 25;
    cursor.bVisible = on ? TRUE : FALSE;
    ::SetConsoleCursorInfo(output_, &cursor);
  } else if (mode == "7") {
    DWORD console_mode = 0;
    if (::GetConsoleMode(output_, &console_mode) == 0) return;
    console_mode = on ? console_mode | ENABLE_WRAP_AT_EOL_OUTPUT
                      : console_mode & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT);
    ::SetConsoleMode(output_, console_mode);
  }
}

// A move by the changes, or to the column and row (1-based, in the window)
// where they are not 0.
void ConsoleSequencePlayer::MoveCursor(int column_change, int row_change, int column, int row) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!ReadScreenInfo(info)) return;
  const SMALL_RECT& window = info.srWindow;
  int x = info.dwCursorPosition.X + column_change;
  int y = info.dwCursorPosition.Y + row_change;
  // Window positions become buffer positions: with the window's top at buffer row 100, row 5 is
  // 104.
  if (column > 0) x = window.Left + column - 1;
  if (row > 0) y = window.Top + row - 1;
  // The cursor stops at the window's edge, as on a terminal; a position outside would scroll the
  // window or be refused.
  x = std::clamp(x, static_cast<int>(window.Left), static_cast<int>(window.Right));
  y = std::clamp(y, static_cast<int>(window.Top), static_cast<int>(window.Bottom));
  ::SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)});
}

// Fills the visible window only, in the current colours. The cursor stays where it is, and so do
// the buffer's lines outside the window.
void ConsoleSequencePlayer::ClearWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!ReadScreenInfo(info)) return;
  const SMALL_RECT& window = info.srWindow;
  // Right is inclusive: 0 to 79 is 80 columns.
  const auto width = static_cast<DWORD>(window.Right - window.Left + 1);
  for (SHORT y = window.Top; y <= window.Bottom; ++y) {
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(output_, L' ', width, COORD{window.Left, y}, &done);
    ::FillConsoleOutputAttribute(output_, CurrentAttribute(), width, COORD{window.Left, y}, &done);
  }
}

// A console that gives no screen information ends all playing.
bool ConsoleSequencePlayer::ReadScreenInfo(CONSOLE_SCREEN_BUFFER_INFO& info) {
  if (::GetConsoleScreenBufferInfo(output_, &info) != 0) return true;
  broken_ = true;
  return false;
}

void ConsoleSequencePlayer::FlushText() {
  if (text_.empty() || broken_) return;
  ApplyAttribute();
  const std::wstring wide = WideFromUtf8(text_);
  // Cleared before the write, so text that fails is not sent again.
  text_.clear();
  DWORD written = 0;
  if (::WriteConsoleW(output_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) ==
      0) {
    broken_ = true;
  }
}

void ConsoleSequencePlayer::ApplyAttribute() {
  const WORD attribute = CurrentAttribute();
  if (attribute == applied_attribute_) return;
  ::SetConsoleTextAttribute(output_, attribute);
  applied_attribute_ = attribute;
}

// Foreground 7 on background 1 gives 0x17, and 0x71 in reverse.
WORD ConsoleSequencePlayer::CurrentAttribute() const {
  const int foreground = reverse_ ? background_ : foreground_;
  const int background = reverse_ ? foreground_ : background_;
  return static_cast<WORD>((background << 4) | foreground);
}

void LeaveDefaultColoursAtCursor(HANDLE output, WORD default_attribute) {
  ::SetConsoleTextAttribute(output, default_attribute);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(output, &info) == 0) return;
  DWORD done = 0;
  ::FillConsoleOutputAttribute(output, default_attribute, 1, info.dwCursorPosition, &done);
}

// Takes all it needs as arguments and uses no player, whose state another thread may be changing.
// The colours are set before the line feed, so that a line scrolled in gets them.
void RestorePlayedConsole(HANDLE output, WORD default_attribute, int leave_row) {
  ::SetConsoleTextAttribute(output, default_attribute);
  CONSOLE_CURSOR_INFO cursor{};
  if (::GetConsoleCursorInfo(output, &cursor) == 0) cursor.dwSize = 25;
  cursor.bVisible = TRUE;
  ::SetConsoleCursorInfo(output, &cursor);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (leave_row > 0 && ::GetConsoleScreenBufferInfo(output, &info) != 0) {
    // A row below the window is held at its last line: with top 100, bottom 119 and row 25, 124
    // becomes 119.
    const int row =
        std::min(info.srWindow.Top + leave_row - 1, static_cast<int>(info.srWindow.Bottom));
    ::SetConsoleCursorPosition(output, COORD{info.srWindow.Left, static_cast<SHORT>(row)});
    // Written as text because a line feed scrolls at the end of the buffer, where a position one
    // row lower would be refused.
    DWORD written = 0;
    ::WriteConsoleW(output, L"\r\n", 2, &written, nullptr);
  }
  // Comes last because it colours the cell under the cursor, which has only now reached its final
  // place.
  LeaveDefaultColoursAtCursor(output, default_attribute);
}

}  // namespace zobrix::windows
