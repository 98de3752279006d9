// Directory searches on Windows: FindFirstFileExW over the folder, the DOS
// wildcard match and mask, and each entry's stamp from a handle on it.
#include "platform/windows/directory_search.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/dos/dos_pattern.h"
#include "platform/windows/drives.h"
#include "platform/windows/file_info.h"
#include "platform/windows/scoped_handle.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32_errors.h"

namespace zobrix::windows {

namespace {

// Bytes the system takes as wildcards in a name it searches for; no file
// has them in its name.
bool HasSystemWildcards(const std::string& name) {
  return name.find_first_of("*?<>\"") != std::string::npos;
}

bool PassesMask(DWORD win32_attributes, std::uint8_t mask) {
  return PassesSearchMask(DosAttributeByte(win32_attributes), mask);
}

// What a handle on the entry tells: the attributes, and the size and
// identity in the stamp, of what the name stands for (a link's target).
// Nothing when it cannot be opened.
struct EntryLook {
  DWORD attributes = 0;
  FileStamp stamp;
};

std::optional<EntryLook> LookAt(const std::wstring& path) {
  const ScopedHandle handle(::CreateFileW(SystemPathOf(path).c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                          nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!handle.valid() || !::GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
  EntryLook look;
  look.attributes = info.dwFileAttributes;
  look.stamp = StampOfHandle(handle.get());
  return look;
}

// The entry of a name found, with the stamp of a look at it. A link counts
// as what it points to and a dangling one is nothing; any other entry that
// cannot be looked at keeps what the folder told, with an unknown stamp.
std::optional<DirEntry> MakeEntry(const std::wstring& path, std::string&& name,
                                  const WIN32_FIND_DATAW& found, std::uint8_t mask) {
  const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!link && !PassesMask(found.dwFileAttributes, mask)) return std::nullopt;
  const std::optional<EntryLook> look = LookAt(path);
  if (link && !look) return std::nullopt;
  const DWORD attributes = look ? look->attributes : found.dwFileAttributes;
  if (!PassesMask(attributes, mask)) return std::nullopt;
  DirEntry entry;
  entry.name = std::move(name);
  entry.attributes = AttributesOfWin32(attributes);
  const std::uint64_t found_size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
  const std::int64_t size = look ? look->stamp.size : static_cast<std::int64_t>(found_size);
  // A file over 4 GiB reports the largest 32-bit size.
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    entry.size = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(size, 0, std::numeric_limits<std::uint32_t>::max()));
  }
  if (look) entry.stamp = look->stamp;
  return entry;
}

// Whether a names-only search takes an entry: from what the folder tells,
// or for a link from a look at what it points to.
bool NamePassesMask(const std::wstring& path, const WIN32_FIND_DATAW& found, std::uint8_t mask) {
  if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return PassesMask(found.dwFileAttributes, mask);
  }
  const std::optional<EntryLook> look = LookAt(path);
  return look && PassesMask(look->attributes, mask);
}

class WindowsSearchedDirectory : public SearchedDirectory {
 public:
  WindowsSearchedDirectory(const std::string& pattern, std::uint8_t mask, NameMatch match,
                           WindowsFileOpener open)
      : prefix_(pattern.substr(0, NameStart(pattern, "/\\"))),
        name_(pattern.substr(prefix_.size())),
        wide_prefix_(WideFromUtf8(prefix_)),
        mask_(mask),
        single_(match == NameMatch::Literal || !HasWildcards(name_)),
        open_(std::move(open)) {}

  void VisitNames(const std::function<void(std::string&& name)>& visit) override {
    ReadFolder([&](std::string&& name, const WIN32_FIND_DATAW& found) {
      if (NamePassesMask(wide_prefix_ + found.cFileName, found, mask_)) visit(std::move(name));
    });
  }

  std::vector<DirEntry> ReadEntries() override {
    std::vector<DirEntry> entries;
    ReadFolder([&](std::string&& name, const WIN32_FIND_DATAW& found) {
      std::optional<DirEntry> entry =
          MakeEntry(wide_prefix_ + found.cFileName, std::move(name), found, mask_);
      if (entry) entries.push_back(std::move(*entry));
    });
    return entries;
  }

  std::optional<File> TryOpenRead(const std::string& name) override {
    return open_(prefix_ + name);
  }

 private:
  // Gives each entry of the folder that matches, with its UTF-8 name; a
  // single name is looked up alone, under the name the folder gives it.
  void ReadFolder(const std::function<void(std::string&&, const WIN32_FIND_DATAW&)>& found);

  std::string prefix_;  // the folder part, as the program names it
  std::string name_;    // the last component: the pattern or the one name
  std::wstring wide_prefix_;
  std::uint8_t mask_;
  bool single_;
  WindowsFileOpener open_;
};

void WindowsSearchedDirectory::ReadFolder(
    const std::function<void(std::string&&, const WIN32_FIND_DATAW&)>& found) {
  if (name_.empty() || (single_ && (!IsEntryName(name_) || HasSystemWildcards(name_)))) return;
  const std::wstring search =
      SystemPathOf(wide_prefix_ + (single_ ? WideFromUtf8(name_) : std::wstring(L"*")));
  WIN32_FIND_DATAW data;
  const HANDLE first =
      ::FindFirstFileExW(search.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                         FIND_FIRST_EX_LARGE_FETCH);
  if (first == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // Out of handles, a search cannot tell whether the files are there.
    if (error == ERROR_TOO_MANY_OPEN_FILES) {
      throw IoError(DosError::TooManyOpenFiles, prefix_ + name_, DescribeWin32Error(error));
    }
    return;  // no folder, no match
  }
  const FindHandle handle(first);
  do {
    std::string name = Utf8FromWide(data.cFileName);
    if (!IsEntryName(name)) continue;
    if (!single_ && !MatchesDosPattern(name_, name)) continue;
    found(std::move(name), data);
  } while (!single_ && ::FindNextFileW(handle.get(), &data));
}

}  // namespace

DirectorySearch SearchWindowsDirectory(const std::string& pattern, std::uint8_t mask,
                                       NameMatch match, WindowsFileOpener open) {
  return DirectorySearch(
      std::make_unique<WindowsSearchedDirectory>(pattern, mask, match, std::move(open)));
}

}  // namespace zobrix::windows
