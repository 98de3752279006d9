// Whether a path the user gives names one of the runs' own files in the
// work folder, or a device, which no command reads or writes either.
#include <windows.h>

#include "platform/windows/drives.h"
#include "platform/windows/file_system.h"
#include "platform/windows/scoped_handle.h"
#include "platform/windows/wide_text.h"

namespace zobrix::windows {

namespace {

// The same folder on the same volume, however each path names it.
bool IsSameFolder(const std::wstring& a, const std::wstring& b) {
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  for (const auto& [path, information] : {std::pair{&a, &first}, std::pair{&b, &second}}) {
    const ScopedHandle folder(::CreateFileW(
        path->c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.valid() || !::GetFileInformationByHandle(folder.get(), information)) return false;
  }
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace

bool WindowsFileSystem::IsReservedName(const std::string& path) {
  if (IsWorkFilePath(path)) return true;
  // Refused as itself, before anything is read or written: the commit's
  // temporary file would lie in no folder.
  if (NamesDevice(WideFromUtf8(path))) {
    throw IoError(DosError::AccessDenied, path, "not a regular file");
  }
  try {
    std::wstring host = HostPath(path);
    // A link is judged by the file it leads to, which a commit replaces.
    const DWORD found = calls_.GetFileAttributesW(host.c_str());
    if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      host = FinalPathOf(host, path);
    }
    const std::wstring full = FullSystemPath(host);
    const std::wstring folder = FolderOf(full);
    if (folder.empty()) return false;
    const std::size_t name_start = folder.back() == L'\\' ? folder.size() : folder.size() + 1;
    if (!WindowsWorkFiles::IsRunFileName(std::wstring_view(full).substr(name_start))) {
      return false;
    }
    // Named before the run has made the work folder, or through another
    // name of it.
    const std::wstring work = FullSystemPath(work_files_.directory());
    return LowerAsciiLetters(folder) == LowerAsciiLetters(work) || IsSameFolder(folder, work);
  } catch (const IoError&) {
    return false;  // a path that leads nowhere names none of them
  }
}

}  // namespace zobrix::windows
