// The DOS file services over the browser's file handles.
#include "platform/web/file_system.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/dos/dos_pattern.h"
#include "platform/files/work_file_name.h"
#include "platform/web/directory_search.h"
#include "platform/web/replacement.h"

namespace zobrix::web {

namespace {

// Maps the program's paths onto two roots, the user's folder and the page's private storage, and
// carries out the file services there through the host calls. A path goes through PlaceOf first; a
// stat, open or remove then works on the place it gives. Negative results become errors or an
// empty answer, depending on whether the method may report that nothing was found. PlaceOf itself
// throws for a place the page does not have, so methods that answer quietly keep it inside their
// try block.
constexpr const char* StorageReportName = "the page's private storage";

// The components of a path, '.' and empty ones left out and '..' taking
// one back (never above the root).
std::string JoinedComponents(const std::string& path, bool dos) {
  std::vector<std::string> components;
  std::string component;
  auto take = [&] {
    if (component == "..") {
      // A '..' with nothing left to take back is ignored: "\A\..\..\B" gives "B".
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    component.clear();
  };
  for (const char c : path) {
    if (c == '/' || (dos && c == '\\')) {
      take();
    } else {
      component += c;
    }
  }
  // The loop takes a component only at a separator, so the last one is taken here; after a
  // trailing separator it is empty and dropped.
  take();
  std::string joined;
  for (const std::string& part : components) joined += (joined.empty() ? "" : "/") + part;
  return joined;
}

// The DOS form of '/'-separated components: upper case, separator between.
std::string UpperCaseText(const std::string& joined, char separator) {
  std::string text;
  for (const char c : joined) text += c == '/' ? separator : UpperCaseLetter(c);
  return text;
}

// A path in the folder: relative to it, or absolute below "/<its name>",
// the current directory as the program sees it.
std::string FolderPathOf(const std::string& path) {
  const std::string joined = JoinedComponents(path, false);
  // A relative path is already relative to the folder. In a folder named "games", the absolute
  // "/games/a.txt" becomes "a.txt" and "/games" becomes the empty path, the folder itself.
  if (path.empty() || path.front() != '/') return joined;
  const std::string folder = FolderName();
  // With no folder name there is no first component to take off, so an absolute path is read from
  // the root.
  if (folder.empty()) return joined;
  if (joined == folder) return {};
  // The separator is part of the comparison, so "/games2/a.txt" does not count as lying in
  // "games".
  if (joined.compare(0, folder.size() + 1, folder + "/") == 0)
    return joined.substr(folder.size() + 1);
  throw IoError(DosError::PathNotFound, path, "the page holds no such folder");
}

}  // namespace

WebFilePlace WebFileSystem::PlaceOf(const std::string& path) {
  if (!IsDosPath(path)) return WebFilePlace{Root::Folder, FolderPathOf(path)};
  if (UpperCaseLetter(path[0]) != 'C') {
    throw IoError(DosError::PathNotFound, path, "the page has no such drive");
  }
  std::string inside = JoinedComponents(path.substr(2), true);
  // Only a work file name directly in the root of C: is mapped to the storage name; the same name
  // in a subfolder stays as it is.
  if (inside.find('/') == std::string::npos && IsWorkFileDosName(inside)) {
    inside = WorkFileStorageName;
  }
  return WebFilePlace{Root::Storage, inside};
}

std::optional<File> WebFileSystem::OpenExisting(const std::string& path,
                                                const WebFilePlace& place) {
  EntryInfo info;
  const int id = OpenHostFile(place.root, place.host_path, OpenKind::Read, info);
  // Both "no such file" and "no such folder" mean nothing to open; other errors throw, even when
  // the caller can take an empty answer.
  if (id == -2 || id == -3) return std::nullopt;
  if (id < 0) ThrowWebError(id, path);
  File file(path, std::make_unique<WebOpenFile>(id, path, place, info, OpenKind::Read));
  // The stamp comes from the info filled in by this same open, so no second stat is needed.
  file.RememberOpenedFile(StampOf(place, info));
  return file;
}

std::optional<File> WebFileSystem::TryOpenRead(const std::string& path) {
  try {
    return OpenExisting(path, PlaceOf(path));
  } catch (const IoError&) {
    return std::nullopt;
  }
}

std::optional<File> WebFileSystem::TryOpenLocked(const std::string& path, LockWait,
                                                 const LockWaitNotice&) {
  // One run at a time in a page: no other run holds a file.
  return TryOpenRead(path);
}

File WebFileSystem::OpenRead(const std::string& path) {
  const WebFilePlace place = PlaceOf(path);
  std::optional<File> file = OpenExisting(path, place);
  if (!file) {
    // OpenExisting does not say why it found nothing, so a stat tells the cases apart. Only a
    // missing folder keeps error 3; everything else, including a path that names a folder, is
    // reported as error 2.
    EntryInfo info;
    const int found = StatHostPath(place.root, place.host_path, info);
    ThrowWebError(found == -3 ? -3 : -2, path);
  }
  return std::move(*file);
}

File WebFileSystem::Create(const std::string& path) {
  const WebFilePlace place = PlaceOf(path);
  EntryInfo info;
  const int id = OpenHostFile(place.root, place.host_path, OpenKind::Create, info);
  // "File not found" makes no sense for a file being created, so error 2 is reported as 5, access
  // denied.
  if (id < 0) ThrowWebError(id == -2 ? -5 : id, path);
  return File(path, std::make_unique<WebOpenFile>(id, path, place, info, OpenKind::Create));
}

ReplacementFile WebFileSystem::CreateReplacement(const std::string& path,
                                                 ReadOnlyDestination read_only, LinkRule) {
  const WebFilePlace place = PlaceOf(path);
  EntryInfo found;
  const bool there = StatHostPath(place.root, place.host_path, found) == 0;
  if (there) {
    // A folder cannot be replaced, and the browser writes no file that the
    // page has no permission for, whatever the command would allow.
    if (found.kind != EntryKind::File || !found.writable) ThrowWebError(-5, path);
    static_cast<void>(read_only);
  }
  EntryInfo info;
  const int id = OpenHostFile(place.root, place.host_path, OpenKind::Replace, info);
  if (id < 0) ThrowWebError(id == -2 ? -5 : id, path);
  EntryInfo made;
  // A destination that was not there is looked up again after the open, so its stamp reflects what
  // the open may have put in place. For one that existed, made stays at its default, kind Missing.
  if (!there) StatHostPath(place.root, place.host_path, made);
  return ReplacementFile(
      path, std::make_unique<WebReplacement>(id, path, place, info, StampOf(place, made)));
}

void WebFileSystem::Delete(const std::string& path) {
  const WebFilePlace place = PlaceOf(path);
  EntryInfo info;
  const int found = StatHostPath(place.root, place.host_path, info);
  if (found < 0) ThrowWebError(found, path);
  // Folders and files without write permission are refused here with error 5, before the page is
  // asked to remove anything.
  if (info.kind != EntryKind::File || !info.writable) ThrowWebError(-5, path);
  const int removed = RemoveHostPath(place.root, place.host_path);
  if (removed < 0) ThrowWebError(removed, path);
}

std::optional<Attributes> WebFileSystem::GetAttributes(const std::string& path) {
  try {
    const WebFilePlace place = PlaceOf(path);
    EntryInfo info;
    if (StatHostPath(place.root, place.host_path, info) != 0) return std::nullopt;
    return AttributesOf(info, place.host_path);
  } catch (const IoError&) {
    return std::nullopt;
  }
}

bool WebFileSystem::SetAttributes(const std::string& path, Attributes attributes) {
  // The browser keeps no attributes: only what the file already has holds.
  const std::optional<Attributes> current = GetAttributes(path);
  // A path with no entry gives false; otherwise the read-only bit alone decides the answer.
  return current.has_value() &&
         (current->byte & attribute::ReadOnly) == (attributes.byte & attribute::ReadOnly);
}

DirectorySearch WebFileSystem::SearchDirectory(const std::string& pattern, std::uint8_t mask,
                                               NameMatch match) {
  return DirectorySearch(std::make_unique<WebSearchedDirectory>(*this, pattern, mask, match));
}

std::string WebFileSystem::CurrentDirectory() {
  return "/" + FolderName();
}

std::string WebFileSystem::ExpandPath(const std::string& path) {
  // This works on the text alone, so the path need not exist. "games/../a.txt" gives "\A.TXT",
  // without a drive, and "c:sub/a.txt" gives "C:\SUB\A.TXT".
  if (!IsDosPath(path)) return "\\" + UpperCaseText(JoinedComponents(path, false), '\\');
  return std::string(1, UpperCaseLetter(path[0])) + ":\\" +
         UpperCaseText(JoinedComponents(path.substr(2), true), '\\');
}

void WebFileSystem::DeleteAbandonedWorkFiles() {
  // A stopped run's work file was removed as it stopped; one left by a
  // closed tab goes now.
  RemoveHostPath(Root::Storage, WorkFileStorageName);
}

bool WebFileSystem::IsReservedName(const std::string& path) {
  try {
    const WebFilePlace place = PlaceOf(path);
    // True when the path reaches the work file's place by a name that is not one of its DOS names,
    // as the storage name spelled out on C: does when IsWorkFileDosName rejects it.
    return place.root == Root::Storage && place.host_path == WorkFileStorageName &&
           !IsWorkFileDosName(OwnFileName(path));
  } catch (const IoError&) {
    return false;
  }
}

std::string WebFileSystem::HostFileOf(const std::string& path) {
  try {
    const WebFilePlace place = PlaceOf(path);
    // Only files in the private storage are reported; a path in the user's folder gives an empty
    // string.
    if (place.root != Root::Storage) return {};
    return std::string(StorageReportName) + "/" + place.host_path;
  } catch (const IoError&) {
    return {};
  }
}

}  // namespace zobrix::web
