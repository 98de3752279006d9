// The DOS file services on Windows: open, create, replace, delete, attributes.
#include "platform/windows/file_system.h"

#include <string_view>
#include <utility>

#include "platform/dos/ascii_case.h"
#include "platform/dos/dos_pattern.h"
#include "platform/files/work_file_name.h"
#include "platform/windows/directory_search.h"
#include "platform/windows/drives.h"
#include "platform/windows/file_info.h"
#include "platform/windows/input_lock.h"
#include "platform/windows/open_file.h"
#include "platform/windows/replacement.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32_errors.h"

namespace zobrix::windows {

namespace {

constexpr const char* LinkRefusal = "a symbolic link is not written through";
constexpr const char* ReadOnlyRefusal = "the file is read-only";
constexpr const char* DirectoryRefusal = "is a directory";

bool Has(DWORD attributes, DWORD bit) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & bit) != 0;
}

[[noreturn]] void ThrowAccessDenied(const std::string& path, const char* reason) {
  throw IoError(DosError::AccessDenied, path, reason);
}

// A handle for reading and for the file's attributes; for reading alone
// where the file's permissions allow no more.
HANDLE OpenForReading(Win32Calls& calls, const std::wstring& host, bool no_follow) {
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (no_follow ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE file = calls.CreateFileW(host.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                                  ShareEverything, OPEN_EXISTING, flags);
  if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
    file = calls.CreateFileW(host.c_str(), GENERIC_READ, ShareEverything, OPEN_EXISTING, flags);
  }
  return file;
}

// Why an open handle is no file to read (a device, a pipe, a reparse point
// that is not followed); nullptr for a regular file.
const char* RefusalOf(Win32Calls& calls, HANDLE file, bool no_follow) {
  if (::GetFileType(file) != FILE_TYPE_DISK) return "not a regular file";
  FILE_BASIC_INFO info{};
  if (!calls.GetFileBasicInfo(file, &info)) return nullptr;
  if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return DirectoryRefusal;
  if (no_follow && (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return LinkRefusal;
  return nullptr;
}

// A file read through its handle, with its stamp as it was opened.
File ReadOnlyFile(Win32Calls& calls, HANDLE handle, const std::string& path) {
  File file(path, std::make_unique<WindowsOpenFile>(handle, path, calls, HandleAccess::ReadOnly));
  file.RememberOpenedFile(StampOfHandle(handle));
  return file;
}

// The attributes of the file a path leads to: a reparse point's target's.
DWORD TargetAttributes(Win32Calls& calls, const std::wstring& host, DWORD own) {
  if (!Has(own, FILE_ATTRIBUTE_REPARSE_POINT)) return own;
  const HANDLE file = calls.CreateFileW(host.c_str(), FILE_READ_ATTRIBUTES, ShareEverything,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) return INVALID_FILE_ATTRIBUTES;
  FILE_BASIC_INFO info{};
  const BOOL got = calls.GetFileBasicInfo(file, &info);
  calls.CloseHandle(file);
  return got ? info.FileAttributes : INVALID_FILE_ATTRIBUTES;
}

// What a new file under the name is refused for: a folder, a read-only
// file (for every user, whatever the system would allow), a link (unless
// it is the run's own work file, which is made anew).
void RefuseToWriteOver(DWORD attributes, bool work_file, const std::string& path) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  const bool link = Has(attributes, FILE_ATTRIBUTE_REPARSE_POINT);
  if (link && !work_file) ThrowAccessDenied(path, LinkRefusal);
  if (Has(attributes, FILE_ATTRIBUTE_DIRECTORY)) ThrowAccessDenied(path, DirectoryRefusal);
  if (!link && Has(attributes, FILE_ATTRIBUTE_READONLY)) ThrowAccessDenied(path, ReadOnlyRefusal);
}

}  // namespace

WindowsFileSystem::WindowsFileSystem(std::string work_directory, Win32Calls& calls)
    : calls_(calls), work_directory_(work_directory), work_files_(std::move(work_directory)) {}

bool WindowsFileSystem::IsWorkFilePath(const std::string& path) {
  if (!IsDosPath(path) || UpperCaseLetter(path[0]) != 'C') return false;
  std::string_view rest = std::string_view(path).substr(2);
  if (rest.empty() || !IsSeparator(rest.front())) return false;
  while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  return IsWorkFileDosName(rest);
}

std::wstring WindowsFileSystem::HostPath(const std::string& path) {
  if (IsWorkFilePath(path)) {
    return SystemPathOf(WideFromUtf8(work_files_.HostPathOfWorkFile()));
  }
  return SystemPathOf(WideFromUtf8(path));
}

std::string WindowsFileSystem::HostFileOf(const std::string& path) {
  if (!IsWorkFilePath(path)) return {};
  try {
    return work_files_.HostPathOfWorkFile();
  } catch (const IoError&) {
    return {};
  }
}

std::optional<File> WindowsFileSystem::TryOpenHostFile(const std::wstring& host,
                                                       const std::string& path, bool no_follow) {
  const HANDLE file = OpenForReading(calls_, host, no_follow);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_TOO_MANY_OPEN_FILES) ThrowWin32Error(error, Operation::Open, path);
    return std::nullopt;
  }
  if (RefusalOf(calls_, file, no_follow) != nullptr) {
    calls_.CloseHandle(file);
    return std::nullopt;
  }
  return ReadOnlyFile(calls_, file, path);
}

std::optional<File> WindowsFileSystem::TryOpenRead(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::wstring host;
  try {
    host = HostPath(path);
  } catch (const IoError& error) {
    RethrowIfOutOfFiles(error);
    return std::nullopt;
  }
  return TryOpenHostFile(host, path, IsWorkFilePath(path));
}

std::optional<File> WindowsFileSystem::TryOpenLocked(const std::string& path, LockWait wait,
                                                     const LockWaitNotice& notice) {
  const auto take_lock = [&](const File& file, const LockWaitNotice& notice_once) {
    work_files_.EnsureWorkDirectory();
    return TakeWindowsInputLock(calls_, *wait_clock_, work_directory_, file.StampAtOpen(), wait,
                                notice_once, path);
  };
  return OpenHeldFile(
      path, notice, [&] { return TryOpenRead(path); }, take_lock,
      [&] { return StampOfPath(calls_, HostPath(path), IsWorkFilePath(path)); });
}

File WindowsFileSystem::OpenRead(const std::string& path) {
  const std::wstring host = HostPath(path);
  const bool no_follow = IsWorkFilePath(path);
  const HANDLE file = OpenForReading(calls_, host, no_follow);
  if (file == INVALID_HANDLE_VALUE) ThrowLastError(Operation::Open, path);
  if (const char* refusal = RefusalOf(calls_, file, no_follow)) {
    calls_.CloseHandle(file);
    ThrowAccessDenied(path, refusal);
  }
  return ReadOnlyFile(calls_, file, path);
}

File WindowsFileSystem::Create(const std::string& path) {
  const bool work_file = IsWorkFilePath(path);
  // The work folder's own failures name it.
  if (work_file) PrepareReplacements();
  const std::wstring host = HostPath(path);
  const DWORD found = calls_.GetFileAttributesW(host.c_str());
  RefuseToWriteOver(found, work_file, path);
  HANDLE file = INVALID_HANDLE_VALUE;
  if (work_file) {
    // A fresh file of the run's own, so that nothing planted under the
    // name (a link, a file of another user) is ever written through.
    if (found != INVALID_FILE_ATTRIBUTES && !calls_.DeleteFileW(host.c_str()) &&
        ::GetLastError() != ERROR_FILE_NOT_FOUND) {
      ThrowLastError(Operation::Delete, path);
    }
    file = calls_.CreatePrivateFileW(host.c_str());
  } else {
    // A hidden or system file is truncated only when the create names its
    // attributes, which it keeps.
    const DWORD kept = found == INVALID_FILE_ATTRIBUTES
                           ? 0
                           : found & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    file = calls_.CreateFileW(host.c_str(), GENERIC_READ | GENERIC_WRITE, ShareEverything,
                              CREATE_ALWAYS, kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
  }
  if (file == INVALID_HANDLE_VALUE) ThrowLastError(Operation::Create, path);
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    calls_.CloseHandle(file);
    ThrowAccessDenied(path, "not a regular file");
  }
  return File(path, std::make_unique<WindowsOpenFile>(file, path, calls_, HandleAccess::Writable));
}

std::wstring WindowsFileSystem::FinalPathOf(const std::wstring& host, const std::string& path) {
  const HANDLE file = calls_.CreateFileW(host.c_str(), FILE_READ_ATTRIBUTES, ShareEverything,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) ThrowLastError(Operation::Create, path);
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD length = 0;
  for (;;) {
    length =
        ::GetFinalPathNameByHandleW(file, final_path.data(), static_cast<DWORD>(final_path.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length < final_path.size()) break;
    final_path.resize(length + 1);
  }
  const DWORD error = ::GetLastError();
  calls_.CloseHandle(file);
  if (length == 0) ThrowWin32Error(error, Operation::Create, path);
  final_path.resize(length);
  return final_path;
}

ReplacementFile WindowsFileSystem::CreateReplacement(const std::string& path,
                                                     ReadOnlyDestination read_only,
                                                     LinkRule links) {
  std::wstring destination = HostPath(path);
  PrepareReplacements();
  DWORD found = calls_.GetFileAttributesW(destination.c_str());
  if (Has(found, FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (links == LinkRule::Refuse) ThrowAccessDenied(path, LinkRefusal);
    // A link is followed to the file it leads to, which is replaced in its
    // own folder; the link stays as it is. The work file's name never leads
    // anywhere else: what is there is replaced itself.
    if (!IsWorkFilePath(path)) {
      destination = FinalPathOf(destination, path);
      found = calls_.GetFileAttributesW(destination.c_str());
    }
  }
  if (found == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) ThrowWin32Error(error, Operation::Create, path);
  }
  if (Has(found, FILE_ATTRIBUTE_DIRECTORY)) ThrowAccessDenied(path, DirectoryRefusal);
  if (Has(found, FILE_ATTRIBUTE_READONLY) && read_only == ReadOnlyDestination::Refuse) {
    ThrowAccessDenied(path, ReadOnlyRefusal);
  }
  ReplacedDestination replaced;
  replaced.path = FullSystemPath(destination);
  if (replaced.path.empty()) ThrowLastError(Operation::Create, path);
  replaced.directory = FolderOf(replaced.path);
  if (replaced.directory.empty()) {
    ThrowWin32Error(ERROR_PATH_NOT_FOUND, Operation::Create, path);
  }
  if (found != INVALID_FILE_ATTRIBUTES) replaced.found_attributes = found;
  replaced.may_replace_read_only = read_only == ReadOnlyDestination::Replace;
  return OpenWindowsReplacement(calls_, path, std::move(replaced), &work_files_);
}

void WindowsFileSystem::PrepareReplacements() {
  work_files_.HoldLock();
}

void WindowsFileSystem::Delete(const std::string& path) {
  const std::wstring host = HostPath(path);
  const DWORD found = calls_.GetFileAttributesW(host.c_str());
  if (found == INVALID_FILE_ATTRIBUTES) ThrowLastError(Operation::Delete, path);
  if (Has(found, FILE_ATTRIBUTE_DIRECTORY)) ThrowAccessDenied(path, DirectoryRefusal);
  // A read-only file is not deleted, whatever the user may do; nor is a
  // link to one.
  if (Has(TargetAttributes(calls_, host, found), FILE_ATTRIBUTE_READONLY)) {
    ThrowAccessDenied(path, ReadOnlyRefusal);
  }
  if (!calls_.DeleteFileW(host.c_str())) ThrowLastError(Operation::Delete, path);
}

std::optional<Attributes> WindowsFileSystem::GetAttributes(const std::string& path) {
  try {
    const std::wstring host = HostPath(path);
    const DWORD own = calls_.GetFileAttributesW(host.c_str());
    const DWORD found = TargetAttributes(calls_, host, own);
    if (found == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return AttributesOfWin32(found);
  } catch (const IoError& error) {
    RethrowIfOutOfFiles(error);
    return std::nullopt;
  }
}

bool WindowsFileSystem::SetAttributes(const std::string& path, Attributes attributes) {
  try {
    const std::wstring host = HostPath(path);
    const bool work_file = IsWorkFilePath(path);
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    if (work_file) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    const HANDLE file =
        calls_.CreateFileW(host.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                           ShareEverything, OPEN_EXISTING, flags);
    if (file == INVALID_HANDLE_VALUE) return false;
    WindowsOpenFile open(file, path, calls_, HandleAccess::ReadOnly);
    FILE_BASIC_INFO info{};
    if (!calls_.GetFileBasicInfo(file, &info)) return false;
    // The work file's name is never a way to another file.
    if (work_file && (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
    return open.ChangeAttributes(attributes);
  } catch (const IoError& error) {
    RethrowIfOutOfFiles(error);
    return false;
  }
}

DirectorySearch WindowsFileSystem::SearchDirectory(const std::string& pattern, std::uint8_t mask,
                                                   NameMatch match) {
  return SearchWindowsDirectory(
      pattern, mask, match, [this](const std::string& host_path) -> std::optional<File> {
        return TryOpenHostFile(SystemPathOf(WideFromUtf8(host_path)), host_path, false);
      });
}

std::string WindowsFileSystem::CurrentDirectory() {
  return WindowsCurrentDirectory();
}

std::string WindowsFileSystem::ExpandPath(const std::string& path) {
  return ExpandWindowsPath(path);
}

CdromDrives WindowsFileSystem::QueryCdromDrives() const {
  return QueryWindowsCdromDrives();
}

void WindowsFileSystem::DeleteAbandonedWorkFiles() {
  try {
    work_files_.DeleteAbandoned();
  } catch (const IoError&) {
    // The clean-up is quiet: what it cannot delete now, a later run will.
  }
}

}  // namespace zobrix::windows
