// Replacements on Windows: the temporary file beside the destination, and
// the commit that puts it in the destination's place in one step.
#include "platform/windows/replacement.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/windows/drives.h"
#include "platform/windows/ending_cleanup.h"
#include "platform/windows/file_info.h"
#include "platform/windows/random_token.h"
#include "platform/windows/scoped_handle.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32_errors.h"

namespace zobrix::windows {

namespace {

constexpr int TempNameAttempts = 16;

// The rename's flag (FILE_RENAME_IGNORE_READONLY_ATTRIBUTE, Windows 10 1809
// and later) that replaces a read-only destination as it is, so that
// nothing need clear its bit between the check and the move.
constexpr DWORD RenameOverReadOnly = 0x00000040;

// Errors of a system or file system that does not know the rename that
// replaces an open file: the plain move is made instead.
bool IsUnknownRename(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED ||
         error == ERROR_INVALID_LEVEL;
}

// The temporary file is about to exist: the run's lock keeps its name (so
// that a later run removes it after a kill) and an ending run removes it.
// A folder that is not there (a missing drive too) is the destination's,
// reported under the name the user gave.
void NoteTempFile(WindowsWorkFiles* record, const std::wstring& directory,
                  const std::string& temp_name, const std::wstring& temp_path,
                  const std::string& program_path) {
  if (record != nullptr) {
    const std::string folder = Utf8FromWide(directory);
    try {
      record->NoteTemporaryFile(folder, temp_name);
    } catch (const IoError& error) {
      if (error.path() != folder + "\\" + temp_name) throw;
      throw IoError(error.error(), program_path, error.host_reason());
    }
  }
  NoteRemoveOnEnding(RemoveOnEnding::ReplacementFile, temp_path);
}

void ForgetTempName(WindowsWorkFiles* record) noexcept {
  ForgetRemoveOnEnding(RemoveOnEnding::ReplacementFile);
  if (record != nullptr) record->ForgetTemporaryFile();
}

// A new file of the run's own, hidden until the commit gives it its
// attributes, as a name with a dot is hidden on POSIX.
HANDLE CreateTempFile(Win32Calls& calls, const std::wstring& directory, WindowsWorkFiles* record,
                      const std::string& program_path, std::wstring& temp_path) {
  for (int attempt = 0; attempt < TempNameAttempts; ++attempt) {
    const std::string name = MakeTemporaryFileName();
    // The temporary name may pass the path limit where the destination's
    // does not.
    temp_path = SystemPathOf(JoinPath(directory, WideFromUtf8(name)));
    NoteTempFile(record, directory, name, temp_path, program_path);
    const HANDLE temp =
        calls.CreateFileW(temp_path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                          FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN);
    if (temp != INVALID_HANDLE_VALUE) return temp;
    const DWORD error = ::GetLastError();
    ForgetTempName(record);
    ::SetLastError(error);
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  temp_path.clear();
  return INVALID_HANDLE_VALUE;
}

}  // namespace

ReplacementFile OpenWindowsReplacement(Win32Calls& calls, const std::string& program_path,
                                       ReplacedDestination destination, WindowsWorkFiles* record) {
  std::wstring temp_path;
  const HANDLE temp = CreateTempFile(calls, destination.directory, record, program_path, temp_path);
  if (temp == INVALID_HANDLE_VALUE) ThrowLastError(Operation::Create, program_path);
  return ReplacementFile(program_path, std::make_unique<WindowsReplacement>(
                                           temp, std::move(temp_path), std::move(destination),
                                           program_path, calls, record));
}

WindowsReplacement::WindowsReplacement(HANDLE temp, std::wstring temp_path,
                                       ReplacedDestination destination, const std::string& path,
                                       Win32Calls& calls, WindowsWorkFiles* record)
    : WindowsOpenFile(temp, path, calls, HandleAccess::Writable),
      temp_path_(std::move(temp_path)),
      destination_(std::move(destination)),
      record_(record) {}

WindowsReplacement::~WindowsReplacement() {
  Discard();
}

void WindowsReplacement::ForgetTempFile() noexcept {
  temp_path_.clear();
  ForgetTempName(record_);
}

void WindowsReplacement::Discard() noexcept {
  CloseQuietly();
  if (temp_path_.empty()) return;
  Win32Calls& calls = this->calls();
  // The commit may have made it read-only before it failed.
  calls.SetFileAttributesW(temp_path_.c_str(), FILE_ATTRIBUTE_NORMAL);
  calls.DeleteFileW(temp_path_.c_str());
  ForgetTempFile();
}

// Any failure before the move leaves the destination as it was.
void WindowsReplacement::Fail(DWORD error, Operation operation) {
  Discard();
  ThrowWin32Error(error, operation, path());
}

DWORD WindowsReplacement::PrepareContent(const std::optional<Attributes>& attributes) {
  Win32Calls& calls = this->calls();
  if (!calls.FlushFileBuffers(handle())) Fail(::GetLastError(), Operation::Write);
  FILE_BASIC_INFO info{};
  if (!calls.GetFileBasicInfo(handle(), &info)) Fail(::GetLastError(), Operation::Write);
  // A new file without attributes given is what the system makes of one.
  DWORD wanted = FILE_ATTRIBUTE_ARCHIVE;
  const DWORD current = info.FileAttributes & ~FILE_ATTRIBUTE_HIDDEN;
  if (attributes) {
    wanted = Win32AttributesToSet(*attributes, current);
  } else if (destination_.found_attributes) {
    wanted = Win32AttributesToSet(AttributesOfWin32(*destination_.found_attributes), current);
  }
  FILE_BASIC_INFO change{};  // zero times stay as they are
  change.FileAttributes = wanted;
  if (!calls.SetFileBasicInfo(handle(), &change)) Fail(::GetLastError(), Operation::Write);
  return wanted;
}

std::optional<DWORD> WindowsReplacement::CheckBeforeMove(const CommitCheck& check,
                                                         ScopedHandle& looked_at) {
  const std::string& path = this->path();
  if (const File* changed = check.ChangedSource()) {
    Discard();
    throw IoError(DosError::DiskReadError, changed->path(), FileChangedReason);
  }
  Win32Calls& calls = this->calls();
  const DWORD found = calls.GetFileAttributesW(destination_.path.c_str());
  if (found == INVALID_FILE_ATTRIBUTES && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    Fail(::GetLastError(), Operation::Rename);
  }
  const auto now = found == INVALID_FILE_ATTRIBUTES ? std::nullopt : std::optional<DWORD>(found);
  if (check.destination) {
    const FileStamp& expected = *check.destination;
    bool same = !now.has_value();
    if (expected.known()) {
      // The handle of this last look closes after the move, so that no
      // call comes between the two.
      looked_at = ScopedHandle(calls.CreateFileW(destination_.path.c_str(), FILE_READ_ATTRIBUTES,
                                                 ShareEverything, OPEN_EXISTING,
                                                 FILE_FLAG_BACKUP_SEMANTICS));
      same =
          now.has_value() && looked_at.valid() && StampOfHandle(looked_at.get()).SameAs(expected);
    }
    if (!same) {
      Discard();
      throw IoError(DosError::DiskReadError, path, FileChangedReason);
    }
  }
  // The destination may have become read-only since the replacement began.
  if (now && ((*now & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
              ((*now & FILE_ATTRIBUTE_READONLY) != 0 && !destination_.may_replace_read_only))) {
    Discard();
    throw IoError(
        DosError::AccessDenied, path,
        (*now & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "is a directory" : "the file is read-only");
  }
  return now;
}

bool WindowsReplacement::RenamedInPlace(bool replace, bool over_read_only) {
  const std::size_t name_bytes = destination_.path.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->Flags = FILE_RENAME_FLAG_POSIX_SEMANTICS |
                  (replace ? FILE_RENAME_FLAG_REPLACE_IF_EXISTS : 0) |
                  (over_read_only ? RenameOverReadOnly : 0);
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(rename->FileName, destination_.path.data(), name_bytes);
  if (!calls().RenameByHandle(handle(), rename, static_cast<DWORD>(buffer.size()))) {
    return false;
  }
  // The new name lasts once the file's metadata is on the disk.
  calls().FlushFileBuffers(handle());
  CloseQuietly();
  return true;
}

bool WindowsReplacement::ReplaceDestination(DWORD wanted) {
  Win32Calls& calls = this->calls();
  // The file that takes the destination's place keeps the destination's
  // attributes: the destination gets the new ones first (read-only only
  // afterwards, since a read-only file is not replaced).
  const DWORD writable = wanted & ~FILE_ATTRIBUTE_READONLY;
  if (!calls.SetFileAttributesW(destination_.path.c_str(),
                                writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL) ||
      !calls.ReplaceFileW(destination_.path.c_str(), temp_path_.c_str())) {
    return false;
  }
  // In place now: the attributes are set quietly, as every change of them.
  if (calls.GetFileAttributesW(destination_.path.c_str()) != wanted) {
    calls.SetFileAttributesW(destination_.path.c_str(), wanted);
  }
  return true;
}

bool WindowsReplacement::MoveOverDestination(std::optional<DWORD> now, bool expect_absent,
                                             DWORD wanted) {
  Win32Calls& calls = this->calls();
  const bool read_only = now && (*now & FILE_ATTRIBUTE_READONLY) != 0;
  // The rename of the open file replaces a destination that is open too
  // (the run's own input, which it holds until the commit), in one step,
  // right after the check: a read-only one included where the system can.
  if (RenamedInPlace(!expect_absent, read_only)) return true;
  if (!IsUnknownRename(::GetLastError())) return false;
  // A system that does not know the flag (or the rename): a read-only
  // destination first loses its bit.
  if (read_only) {
    if (!calls.SetFileAttributesW(destination_.path.c_str(), *now & ~FILE_ATTRIBUTE_READONLY)) {
      return false;
    }
    if (RenamedInPlace(true, false)) return true;
    if (!IsUnknownRename(::GetLastError())) return false;
  }
  // A system or file system without that rename: a plain move to a name
  // that is free, else the replace that a destination still open allows.
  CloseQuietly();
  if (now) return ReplaceDestination(wanted);
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (expect_absent ? 0 : MOVEFILE_REPLACE_EXISTING);
  return calls.MoveFileExW(temp_path_.c_str(), destination_.path.c_str(), flags) != 0;
}

void WindowsReplacement::Commit(const std::optional<Attributes>& attributes,
                                const CommitCheck& check) {
  const DWORD wanted = PrepareContent(attributes);
  // From this check to the move another process could still change the
  // destination: the move is the next call (where the system knows the
  // rename of an open file).
  ScopedHandle looked_at;
  const std::optional<DWORD> now = CheckBeforeMove(check, looked_at);
  const bool expect_absent = check.destination && !check.destination->known();
  if (!MoveOverDestination(now, expect_absent, wanted)) {
    const DWORD error = ::GetLastError();
    Win32Calls& calls = this->calls();
    if (now) calls.SetFileAttributesW(destination_.path.c_str(), *now);
    // A destination that was absent and has appeared since is not replaced.
    if (expect_absent && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
      Discard();
      throw IoError(DosError::DiskReadError, path(), FileChangedReason);
    }
    Fail(error, Operation::Rename);
  }
  ForgetTempFile();
}

}  // namespace zobrix::windows
