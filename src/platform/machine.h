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

#include "platform/display.h"
#include "platform/dos_errors.h"
#include "platform/dos_keys.h"
#include "platform/drive_table.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/file_types.h"
#include "platform/key_source.h"
#include "platform/text_page.h"

namespace zobrix {

class Machine {
 public:
  Machine(std::vector<std::string> arguments, std::unique_ptr<DriveTable> drives,
          std::unique_ptr<Display> display, std::unique_ptr<KeySource> keys,
          SysCalls& sys = SysCalls::Posix());
  virtual ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Program arguments, numbered from 1; the empty text when absent.
  std::string Argument(int n) const;
  int ArgumentCount() const { return static_cast<int>(arguments_.size()); }

  // Files (see FileSystem for what each promises).
  FileSystem& files() { return *files_; }
  std::optional<File> TryOpenRead(const std::string& path) { return files_->TryOpenRead(path); }
  File OpenRead(const std::string& path) { return files_->OpenRead(path); }
  File Create(const std::string& path) { return files_->Create(path); }
  std::optional<File> TryOpenLocked(const std::string& path, LockWait wait) {
    return files_->TryOpenLocked(path, wait);
  }
  File CreateReplacement(const std::string& path,
                         ReadOnlyDestination read_only = ReadOnlyDestination::Refuse,
                         LinkRule links = LinkRule::Follow) {
    return files_->CreateReplacement(path, read_only, links);
  }
  void Delete(const std::string& path) { files_->Delete(path); }
  std::optional<Attributes> GetAttributes(const std::string& path) {
    return files_->GetAttributes(path);
  }
  bool SetAttributes(const std::string& path, std::uint8_t byte) {
    return files_->SetAttributes(path, Attributes{byte, 0});
  }
  bool SetAttributes(const std::string& path, Attributes attributes) {
    return files_->SetAttributes(path, attributes);
  }
  std::vector<DirEntry> FindFiles(const std::string& pattern, std::uint8_t mask,
                                  OpenDirectory* keep = nullptr) {
    return files_->FindFiles(pattern, mask, keep);
  }
  std::vector<std::string> FindNames(const std::string& pattern, std::uint8_t mask,
                                     OpenDirectory* keep = nullptr) {
    return files_->FindNames(pattern, mask, keep);
  }
  std::size_t CountNames(const std::string& pattern, std::uint8_t mask) {
    return files_->CountNames(pattern, mask);
  }
  std::optional<File> TryOpenReadIn(const OpenDirectory& directory, const std::string& name,
                                    const std::string& path) {
    return files_->TryOpenReadIn(directory, name, path);
  }
  std::optional<DirEntry> FindEntry(const std::string& path, std::uint8_t mask) {
    return files_->FindEntry(path, mask);
  }
  std::string CurrentDirectory() { return files_->CurrentDirectory(); }
  std::string ExpandPath(const std::string& path) { return drives_->ExpandPath(path); }
  void DeleteAbandonedWorkFiles() { files_->DeleteAbandonedWorkFiles(); }

  // CD-ROM extension: the number of CD-ROM drive letters and the first of
  // them as a drive number (0 = A), as interrupt 2Fh AX = 1500h gives them.
  struct CdromDrives {
    int count = 0;
    int first = 0;
  };
  CdromDrives QueryCdromDrives() const;

  // BIOS data and video memory. Every write here takes the page over.
  std::uint8_t VideoModeByte() const { return page_.video_mode(); }
  std::uint8_t ColumnCount() const { return page_.columns(); }
  void PokeVideo(std::uint16_t segment, std::size_t offset, const std::uint8_t* bytes,
                 std::size_t count);
  void SetCursorType(std::uint16_t type);

  // Console (CRT) services.
  void SetTextMode3();
  void ClearScreen();
  void ClearToEndOfRow();
  void MoveCursor(int column, int row);
  int CursorColumn() const { return page_.cursor_column(); }
  int CursorRow() const { return page_.cursor_row(); }
  void SetForeground(std::uint8_t colour);
  void SetBackground(std::uint8_t colour);
  void SetColours(std::uint8_t foreground, std::uint8_t background);
  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  // Console output in which a backspace, too, is only a glyph: for names
  // from the user or the disk, which must never move the cursor.
  void WriteGlyphs(std::string_view text);

  // Keyboard: the page is drawn before the wait.
  Key WaitForKey();

  // The run ends: final draw and terminal restored. Safe to call twice.
  void Finish();
  // The one-line run-time error report on standard error (after Finish),
  // on a line of its own below the page; a path on the work drive is
  // named with its host file too.
  virtual void ReportRuntimeError(const IoError& error);

  const TextPage& page() const { return page_; }
  bool taken_over() const { return taken_over_; }

 protected:
  DriveTable& drives() { return *drives_; }
  const DriveTable& drives() const { return *drives_; }
  TextPage& mutable_page() { return page_; }
  Display& display() { return *display_; }
  KeySource& keys() { return *keys_; }

 private:
  void TouchPage();  // a page operation: take over if not yet, then update
  void ConsoleWritten(std::string_view text);
  // The host file behind a DOS path, or the empty text.
  std::string HostFileOf(const std::string& path);

  std::vector<std::string> arguments_;
  std::unique_ptr<DriveTable> drives_;
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<KeySource> keys_;
  TextPage page_;
  bool taken_over_ = false;
  bool finished_ = false;
};

}  // namespace zobrix
