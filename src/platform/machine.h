// The machine: every DOS and BIOS service the program uses, and the only
// place that holds mutable state of a run. The host and the test machine
// differ only in the parts they plug in (display, keys, drive table).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/file_system.h"
#include "platform/files/copy_buffers.h"
#include "platform/files/directory_search.h"
#include "platform/files/file.h"
#include "platform/files/file_types.h"
#include "platform/files/replacement_file.h"
#include "platform/keys/dos_keys.h"
#include "platform/keys/key_source.h"
#include "platform/screen/display.h"
#include "platform/screen/text_page.h"

namespace zobrix {

class Machine {
 public:
  Machine(std::vector<std::string> arguments, std::unique_ptr<FileSystem> files,
          std::unique_ptr<Display> display, std::unique_ptr<KeySource> keys);
  virtual ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Program arguments, numbered from 1; the empty text when absent.
  std::string Argument(int n) const;

  // Files (see FileSystem for what each promises): the host's file system
  // itself, and the service the machine adds to it.
  FileSystem& files() { return *files_; }
  const FileSystem& files() const { return *files_; }
  // A run that waits for another run's lock says so on its display.
  std::optional<File> TryOpenLocked(const std::string& path, LockWait wait);

  // BIOS data and video memory. Every write here takes the page over.
  std::uint8_t VideoModeByte() const { return page_.video_mode(); }
  std::uint8_t ColumnCount() const { return page_.columns(); }
  void PokeVideo(std::uint16_t segment, std::size_t offset, const std::uint8_t* bytes,
                 std::size_t count);
  void SetCursorType(std::uint16_t type);

  // Console services.
  void SetTextMode3();
  void ClearScreen();
  void ClearToEndOfRow();
  void MoveCursor(int column, int row);
  int CursorColumn() const { return page_.cursor_column(); }
  int CursorRow() const { return page_.cursor_row(); }
  void SetForeground(std::uint8_t colour) { page_.SetForeground(colour); }
  void SetBackground(std::uint8_t colour) { page_.SetBackground(colour); }
  void SetColours(std::uint8_t foreground, std::uint8_t background);
  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  // Console output in which a backspace, too, is only a glyph: for names
  // from the user or the disk, which must never move the cursor.
  void WriteGlyphs(std::string_view text);

  // Keyboard: the page is drawn before the wait.
  Key WaitForKey();
  // Whether someone types the keys (see KeySource::FromTerminal).
  bool KeysFromTerminal() const { return keys_->FromTerminal(); }

  // The run ends: final draw and terminal restored. Safe to call twice.
  void Finish();
  // The one-line run-time error report on standard error (after Finish),
  // on a line of its own below the page; a path on the work drive is
  // named with its host file too.
  virtual void ReportRuntimeError(const IoError& error);
  // The report of a fault the program does not expect (out of memory,
  // say), after Finish: one line on standard error.
  virtual void ReportInternalError(std::string_view what);

  // The buffers of the run's large copies, kept between the passes.
  CopyBuffers& copy_buffers() { return copy_buffers_; }

  const TextPage& page() const { return page_; }
  bool taken_over() const { return taken_over_; }

 protected:
  // One line of a report on the host's standard error.
  virtual void WriteStandardError(std::string_view line) = 0;
  TextPage& mutable_page() { return page_; }
  Display& display() { return *display_; }
  KeySource& keys() { return *keys_; }

 private:
  void TouchPage();  // a page operation: take over if not yet, then update
  void ConsoleWritten(std::string_view text);

  std::vector<std::string> arguments_;
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<KeySource> keys_;
  TextPage page_;
  bool taken_over_ = false;
  bool finish_noted_ = false;
  CopyBuffers copy_buffers_;
};

}  // namespace zobrix
