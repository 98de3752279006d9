// A replacement on Windows: the temporary file in the destination's own
// folder, and the commit that moves it over the destination.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/files/replacement_file.h"
#include "platform/windows/open_file.h"
#include "platform/windows/scoped_handle.h"
#include "platform/windows/win32_calls.h"
#include "platform/windows/win32_errors.h"
#include "platform/windows/work_files.h"

namespace zobrix::windows {

// What a replacement knows of its destination.
struct ReplacedDestination {
  std::wstring path;       // the destination's full host path
  std::wstring directory;  // its folder, without a trailing separator
  // The destination's attributes as the replacement found them, if it
  // existed: what the new content gets when the commit is given none.
  std::optional<DWORD> found_attributes;
  // The command sets the destination's attributes at the commit, so a
  // read-only destination may be replaced.
  bool may_replace_read_only = false;
};

class WindowsReplacement : public WindowsOpenFile, public OpenReplacement {
 public:
  // temp: the temporary file's handle, open for reading and writing.
  WindowsReplacement(HANDLE temp, std::wstring temp_path, ReplacedDestination destination,
                     const std::string& path, Win32Calls& calls, WindowsWorkFiles* record);
  ~WindowsReplacement() override;  // discards what was not committed

  void Close() override { Discard(); }
  void Commit(const std::optional<Attributes>& attributes, const CommitCheck& check) override;

 private:
  // Before the move: flushed and given its attributes, which it returns.
  DWORD PrepareContent(const std::optional<Attributes>& attributes);
  // Throws when the destination or a source is not as the check expects;
  // the destination's attributes now, when it is there. looked_at: the
  // handle of the last look at the destination, to close after the move.
  std::optional<DWORD> CheckBeforeMove(const CommitCheck& check, ScopedHandle& looked_at);
  // Puts the temporary file in the destination's place; false (with the
  // error code set) when the system refused. now: the destination's
  // attributes, when it is there; expect_absent: it must not be; wanted:
  // the new attributes.
  bool MoveOverDestination(std::optional<DWORD> now, bool expect_absent, DWORD wanted);
  // The open temporary file takes the destination's name, replacing it
  // (when told) even while it is open, and read-only (when told); then it
  // is flushed and closed. False when the system refused the rename.
  bool RenamedInPlace(bool replace, bool over_read_only);
  // ReplaceFileW over a destination that exists, for systems without that
  // rename; the result ends with the wanted attributes.
  bool ReplaceDestination(DWORD wanted);
  void Discard() noexcept;
  [[noreturn]] void Fail(DWORD error, Operation operation);
  void ForgetTempFile() noexcept;

  std::wstring temp_path_;  // empty once there is nothing to remove
  ReplacedDestination destination_;
  WindowsWorkFiles* record_;  // where the temporary file is noted
};

// Opens a temporary file in the destination's folder that the commit
// moves over it; record notes the file's name while it exists.
ReplacementFile OpenWindowsReplacement(Win32Calls& calls, const std::string& program_path,
                                       ReplacedDestination destination, WindowsWorkFiles* record);

}  // namespace zobrix::windows
