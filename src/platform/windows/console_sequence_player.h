// The renderer's terminal sequences carried out through the console's own
// calls, for a console that takes the virtual-terminal flag but shows the
// sequences' bytes as characters (Wine's console does).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zobrix::windows {

// True for a console that shows virtual-terminal sequences as characters.
// It writes one colour reset and looks whether the cursor moved; where it
// did, the cells it wrote are blanked again. False for a console that acts
// on them and for a handle that is no console.
bool ConsoleShowsSequencesAsText(HANDLE output);

// Plays the bytes the renderer sends: UTF-8 glyphs, CR, LF and backspace
// as text; CSI H, G, A, B, C, D, 2J and m (reset, the 16 ANSI colours,
// 24-bit colours of the VGA palette, reverse video); the private modes 25
// (cursor shown) and 7 (line wrap). Rows and columns count from the
// window's top-left corner. Any other sequence is dropped. A failing
// console ends all playing quietly.
class ConsoleSequencePlayer {
 public:
  explicit ConsoleSequencePlayer(HANDLE output);
  void Play(std::string_view more);
  // For the end of the page: the console and its terminal in the colours
  // the console had (LeaveDefaultColoursAtCursor).
  void LeaveDefaultColours();
  WORD default_attribute() const { return default_attribute_; }

 private:
  std::size_t PlayEscape(std::string_view bytes, std::size_t start);
  void PlayCsi(std::string_view parameters, char final_byte);
  void PlaySgr(std::string_view parameters);
  void PlayPrivateMode(std::string_view mode, char final_byte);
  void MoveCursor(int column_change, int row_change, int column, int row);
  void ClearWindow();
  bool ReadScreenInfo(CONSOLE_SCREEN_BUFFER_INFO& info);
  void FlushText();
  void ApplyAttribute();
  WORD CurrentAttribute() const;

  HANDLE output_;
  WORD default_attribute_ = 0x07;
  int foreground_;
  int background_;
  bool reverse_ = false;
  WORD applied_attribute_;
  std::string text_;     // glyphs and line controls not yet written
  std::string pending_;  // the start of a sequence cut off by the end of the bytes
  bool broken_ = false;
};

// Wine's console sends a colour to its terminal only with a cell drawn in
// it, so a colour set last stays on the terminal after the run, and the
// shell's prompt takes it. The console's text takes the given colours, and
// so does the cell under the cursor (where the prompt goes next): the
// terminal is left in them while the run still owns the console.
void LeaveDefaultColoursAtCursor(HANDLE output, WORD default_attribute);

// What the console control handler does on such a console instead of the
// restore bytes: colours as they were, cursor shown, and with row > 0 the
// cursor at the start of the line below that row of the window. Needs no
// heap, for the handler's thread.
void RestorePlayedConsole(HANDLE output, WORD default_attribute, int leave_row);

}  // namespace zobrix::windows
