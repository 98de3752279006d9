// Per-run work files on Windows, the lock that marks a run alive, and
// their clean-up.
#include "platform/windows/work_files.h"

#include <windows.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/files/work_file_name.h"
#include "platform/screen/cp437.h"
#include "platform/windows/ending_cleanup.h"
#include "platform/windows/file_removal.h"
#include "platform/windows/random_token.h"
#include "platform/windows/temporary_file_record.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32_errors.h"

namespace zobrix::windows {

namespace {

constexpr int LockAttempts = 8;
// A record holds two paths of at most 32767 UTF-16 units, three bytes of
// UTF-8 each; anything longer is no record of ours.
constexpr DWORD LargestRecord = 2 * 3 * 32768 + 2;

// The work file's host name shows its DOS name as the screen would:
// "ZOBRIX\xFF\xFF" is "ZOBRIX" and two blanks.
std::string WorkFileStem() {
  return Cp437ToUtf8(WorkFileDosStem);
}

std::string WorkFileName(const std::string& token) {
  return RunWorkFileName(WorkFileStem(), token);
}

std::vector<std::wstring> ListNames(const std::wstring& directory) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE first = ::FindFirstFileExW((directory + L"\\*").c_str(), FindExInfoBasic, &found,
                                          FindExSearchNameMatch, nullptr, 0);
  if (first == INVALID_HANDLE_VALUE) return names;
  const FindHandle find(first);
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.emplace_back(name);
  } while (::FindNextFileW(find.get(), &found));
  return names;
}

std::string ReadRecord(HANDLE lock) {
  std::string record(LargestRecord + 1, '\0');
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(lock, start, nullptr, FILE_BEGIN)) return {};
  DWORD got = 0;
  std::size_t total = 0;
  while (total < record.size() &&
         ::ReadFile(lock, record.data() + total, static_cast<DWORD>(record.size() - total), &got,
                    nullptr) &&
         got > 0) {
    total += got;
  }
  if (total > LargestRecord) return {};
  record.resize(total);
  return record;
}

// Empties the lock's record; the system's error, or 0.
DWORD EmptyRecord(HANDLE lock) {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(lock, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(lock)) {
    return ::GetLastError();
  }
  return 0;
}

// Writes the whole record at the lock's start; the system's error, or 0.
DWORD WriteRecord(HANDLE lock, const std::string& record) {
  if (const DWORD error = EmptyRecord(lock); error != 0) return error;
  DWORD wrote = 0;
  if (!::WriteFile(lock, record.data(), static_cast<DWORD>(record.size()), &wrote, nullptr)) {
    return ::GetLastError();
  }
  return wrote == record.size() ? 0 : ERROR_DISK_FULL;
}

// A lock as runs write it: a plain file, opened as itself, no larger than
// a record (an image under a lock's name is none).
bool IsRunsLock(HANDLE lock) {
  constexpr DWORD NoPlainFile =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  BY_HANDLE_FILE_INFORMATION information{};
  LARGE_INTEGER size{};
  return ::GetFileInformationByHandle(lock, &information) &&
         (information.dwFileAttributes & NoPlainFile) == 0 && ::GetFileSizeEx(lock, &size) &&
         size.QuadPart <= static_cast<LONGLONG>(LargestRecord);
}

}  // namespace

WindowsWorkFiles::WindowsWorkFiles(std::string work_directory)
    : work_directory_(WideFromUtf8(work_directory)) {
  while (work_directory_.size() > 3 &&
         (work_directory_.back() == L'\\' || work_directory_.back() == L'/')) {
    work_directory_.pop_back();
  }
}

WindowsWorkFiles::~WindowsWorkFiles() {
  if (!lock_.valid()) return;
  ForgetRemoveOnEnding(RemoveOnEnding::WorkFile);
  // However the run ends, its work file goes: the input is never touched
  // before the commit, so the work file is never the only copy. Only a
  // work file that cannot be deleted keeps its lock, for a later clean-up.
  const std::wstring work_file = InDirectory(WorkFileName(token_));
  const bool left_over = work_file_named_ && !DeleteFileNotFollowed(work_file) &&
                         ::GetFileAttributesW(work_file.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (!left_over) DeleteThroughHandle(lock_.get());
  lock_.Close();
}

bool WindowsWorkFiles::IsRunFileName(std::wstring_view name) {
  // The folder's names are found in any letter case.
  return zobrix::IsRunFileName(Utf8FromWide(LowerAsciiLetters(name)),
                               Utf8FromWide(LowerAsciiLetters(WideFromUtf8(WorkFileStem()))));
}

std::wstring WindowsWorkFiles::InDirectory(std::string_view name) const {
  std::wstring path = work_directory_;
  if (path.empty() || (path.back() != L'\\' && path.back() != L'/')) path += L'\\';
  return path += WideFromUtf8(name);
}

std::string WindowsWorkFiles::HostPathOfWorkFile() {
  // A run that holds no lock has made no work file: a look at its name
  // finds the bare name, which only a run without a name of its own left.
  if (!lock_.valid()) {
    return Utf8FromWide(InDirectory(WorkFileStem() + ".$$$"));
  }
  work_file_named_ = true;
  const std::wstring path = InDirectory(WorkFileName(token_));
  // A run stopped by Ctrl+C or a closed console takes its work file along.
  NoteRemoveOnEnding(RemoveOnEnding::WorkFile, path);
  return Utf8FromWide(path);
}

void WindowsWorkFiles::EnsureWorkDirectory() {
  if (directory_made_) return;
  MakeWindowsWorkDirectory(Utf8FromWide(work_directory_));
  directory_made_ = true;
}

void WindowsWorkFiles::TakeLock() {
  DWORD last_error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < LockAttempts; ++attempt) {
    const std::string token = RandomToken();
    // Created anew and shared with nobody: no other process opens it until
    // this one has ended, which closes it however it ends.
    HANDLE lock = ::CreateFileW(InDirectory(RunLockFileName(token)).c_str(),
                                GENERIC_READ | GENERIC_WRITE | DELETE | FILE_WRITE_ATTRIBUTES, 0,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lock != INVALID_HANDLE_VALUE) {
      token_ = token;
      lock_ = ScopedHandle(lock);
      return;
    }
    last_error = ::GetLastError();
    if (last_error != ERROR_FILE_EXISTS && last_error != ERROR_ALREADY_EXISTS) break;
  }
  ThrowWin32Error(last_error, Operation::Create, Utf8FromWide(InDirectory("run.lock")));
}

void WindowsWorkFiles::HoldLock() {
  if (lock_.valid()) return;
  EnsureWorkDirectory();
  TakeLock();
  // Before this run writes anything, what ended runs left goes: a full
  // work drive has room again.
  DeleteAbandoned();
}

void WindowsWorkFiles::NoteTemporaryFile(const std::string& directory, const std::string& name) {
  HoldLock();
  const std::string record = EncodeTemporaryFileRecord(directory, name);
  if (record.empty()) {
    // A folder that the system cannot name cannot be written down; its
    // temporary file still goes with the commit's own clean-up or the
    // ending's, only a killed run can leave it.
    ForgetTemporaryFile();
    return;
  }
  // Emptied first: a kill in between leaves no record, and no file yet.
  if (const DWORD error = WriteRecord(lock_.get(), record); error != 0) {
    ThrowWin32Error(error, Operation::Write, Utf8FromWide(InDirectory(RunLockFileName(token_))));
  }
}

void WindowsWorkFiles::ForgetTemporaryFile() noexcept {
  if (lock_.valid()) EmptyRecord(lock_.get());
}

void WindowsWorkFiles::RemoveEndedRun(const std::string& token) {
  // Opened unshared: nothing when the run is alive, another clean-up holds
  // its lock, or there is no lock under the name.
  constexpr DWORD Access = GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES;
  const ScopedHandle lock(::CreateFileW(InDirectory(RunLockFileName(token)).c_str(), Access, 0,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                        nullptr));
  if (!lock.valid() || !IsRunsLock(lock.get())) return;
  RemoveRecordedTemporaryFile(ReadRecord(lock.get()));
  DeleteFileNotFollowed(InDirectory(WorkFileName(token)));
  // The lock goes last, when it is closed: until then no other clean-up
  // takes the run for one whose lock has gone.
  DeleteThroughHandle(lock.get());
}

void WindowsWorkFiles::DeleteAbandoned() {
  // An ended run is known by its lock alone; a name that no lock names is
  // no file of a run, whatever its pattern.
  std::set<std::string> tokens;
  for (const std::wstring& name : ListNames(work_directory_)) {
    std::string token = TokenOfRunLock(Utf8FromWide(name));
    if (!token.empty() && token != token_) tokens.insert(std::move(token));
  }
  for (const std::string& token : tokens) RemoveEndedRun(token);
}

}  // namespace zobrix::windows
