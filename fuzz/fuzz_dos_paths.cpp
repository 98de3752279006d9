// Fuzz target: DOS paths on the host (drive mapping, path expansion) and
// the directory search with DOS wildcards, against plain references.
//
// Input: a flag byte (bit 0: search through a DOS path on drive E:; bit 1:
// mask 3Fh instead of 20h; bit 2: the first name is a directory; bit 3:
// the DOS path takes a detour through ".."), then segments separated by
// '/': the first is a search pattern (also taken as a DOS path for the
// mapping checks), the others name the entries of the searched directory.
//
// What must hold, for every input:
// - a DOS path on an assigned drive maps to its directory with the
//   components split at '\' and '/', "." dropped and ".." going up but
//   never above the drive's root; path expansion gives the drive letter,
//   ':' and the same components upper-cased (a-z only) joined by '\'; a
//   drive letter in lower case means the same; a drive that stands for no
//   directory maps to nothing;
// - the search gives exactly the names that a reference DOS matcher takes
//   ('*' any run, '?' one byte; a name without a dot has an empty
//   extension, so "X.*" and "X." match "X"; a pattern without wildcards
//   names one entry literally), that the mask lets through (20h: regular
//   files not starting with a dot), in byte order; a search's Entries and Names
//   agree on names and order, its Count on their number; each entry's
//   size is the file's;
// - the DOS path finds what the host path finds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/posix/drive_table.h"
#include "platform/posix/file_system.h"

namespace zobrix::fuzz {
namespace {

std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> components;
  std::string current;
  const auto flush = [&] {
    if (current == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!current.empty() && current != ".") {
      components.push_back(current);
    }
    current.clear();
  };
  for (char c : path) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      current.push_back(c);
    }
  }
  flush();
  return components;
}

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void CheckMapping(const posix::DriveTable& drives, const std::string& root, std::string_view rest) {
  const std::vector<std::string> components = Components(rest);
  std::string host = root;
  std::string dos = "E:";
  for (const std::string& component : components) {
    host += "/" + component;
    dos += "\\" + UpperAscii(component);
  }
  if (components.empty()) dos += "\\";
  for (const char* drive : {"E:", "e:"}) {
    const std::string path = drive + std::string(rest);
    Require(drives.ToHostPath(path) == host, "a DOS path maps to another host path",
            drives.ToHostPath(path));
    Require(drives.ExpandPath(path) == dos, "a DOS path expands wrongly", drives.ExpandPath(path));
  }
  Require(drives.ToHostPath("F:" + std::string(rest)).empty(), "an unassigned drive maps");
}

// '*' any run of bytes, '?' one byte, every other byte itself.
bool GlobMatches(std::string_view pattern, std::string_view name) {
  // matches[j]: pattern[0, i) matches name[0, j).
  std::vector<bool> matches(name.size() + 1, false);
  matches[0] = true;
  for (char p : pattern) {
    std::vector<bool> next(name.size() + 1, false);
    for (std::size_t j = 0; j <= name.size(); ++j) {
      if (p == '*') {
        next[j] = matches[j] || (j > 0 && next[j - 1]);
      } else if (j > 0) {
        next[j] = matches[j - 1] && (p == '?' || p == name[j - 1]);
      }
    }
    matches = std::move(next);
  }
  return matches[name.size()];
}

bool DosMatches(std::string_view pattern, std::string_view name) {
  if (GlobMatches(pattern, name)) return true;
  if (name.find('.') != std::string_view::npos) return false;
  if (pattern.ends_with(".*")) return GlobMatches(pattern.substr(0, pattern.size() - 2), name);
  if (pattern.ends_with(".")) return GlobMatches(pattern.substr(0, pattern.size() - 1), name);
  return false;
}

struct Entry {
  std::string name;
  bool directory = false;
  std::size_t size = 0;
};

std::vector<std::string> ExpectedNames(const std::vector<Entry>& entries,
                                       const std::string& pattern, std::uint8_t mask) {
  const bool wildcards = pattern.find_first_of("*?") != std::string::npos;
  std::vector<std::string> names;
  for (const Entry& entry : entries) {
    const bool passes = mask == attribute::AnyEntry || (!entry.directory && entry.name[0] != '.');
    const bool matches = wildcards ? DosMatches(pattern, entry.name) : pattern == entry.name;
    if (passes && matches) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  });
  return names;
}

std::vector<Entry> MakeEntries(const std::string& directory, const std::vector<std::string>& names,
                               bool first_is_directory) {
  std::vector<Entry> entries;
  std::set<std::string> seen;
  for (const std::string& raw : names) {
    const std::string name = HostFileName(raw);
    if (!seen.insert(name).second) continue;
    Entry entry{name, first_is_directory && entries.empty(), name.size() * 3};
    const std::string path = directory + "/" + name;
    if (entry.directory) {
      Require(::mkdir(path.c_str(), 0755) == 0, "mkdir failed", path);
    } else {
      WriteBytes(path, Bytes(entry.size, 'x'));
    }
    entries.push_back(entry);
  }
  return entries;
}

void CheckSearch(posix::PosixFileSystem& files, const std::string& path,
                 const std::vector<Entry>& entries, const std::vector<std::string>& expected,
                 std::uint8_t mask) {
  const std::vector<std::string> names = files.SearchDirectory(path, mask).Names();
  Require(names == expected, "the search differs from the reference matcher", path);
  const std::vector<DirEntry> found = files.SearchDirectory(path, mask).Entries();
  Require(found.size() == names.size(), "Entries and Names disagree", path);
  for (std::size_t i = 0; i < found.size(); ++i) {
    Require(found[i].name == names[i], "Entries and Names disagree on the order", path);
    for (const Entry& entry : entries) {
      if (entry.name == found[i].name && !entry.directory) {
        Require(found[i].size == entry.size, "an entry's size is wrong", entry.name);
      }
    }
  }
  Require(files.SearchDirectory(path, mask).Count() == names.size(), "Count disagrees", path);
}

}  // namespace
}  // namespace zobrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zobrix;
  using namespace zobrix::fuzz;
  static ScratchDirectory scratch;
  if (size < 1) return 0;
  scratch.Empty();
  const std::uint8_t flags = data[0];
  std::vector<std::string> segments(1);
  for (std::size_t i = 1; i < size && segments.size() <= 9; ++i) {
    if (data[i] == '/') {
      segments.emplace_back();
    } else {
      segments.back().push_back(static_cast<char>(data[i]));
    }
  }
  const std::string root = scratch.File("drive");
  const std::string directory = root + "/sub";
  ::mkdir(root.c_str(), 0755);
  ::mkdir(directory.c_str(), 0755);
  posix::DriveTable drives(scratch.File("work"));
  drives.Assign('E', root);
  CheckMapping(drives, root, segments[0]);

  std::string pattern = segments[0].substr(0, 16);
  for (char& c : pattern) {
    if (c == '\0' || c == '\\') c = '_';
  }
  if (pattern.empty() || pattern == "." || pattern == "..") return 0;
  const std::vector<std::string> names(segments.begin() + 1, segments.end());
  const std::vector<Entry> entries = MakeEntries(directory, names, (flags & 4) != 0);
  const std::uint8_t mask = (flags & 2) != 0 ? attribute::AnyEntry : attribute::PlainFiles;
  const std::vector<std::string> expected = ExpectedNames(entries, pattern, mask);

  posix::PosixFileSystem files(drives);
  CheckSearch(files, directory + "/" + pattern, entries, expected, mask);
  if ((flags & 1) != 0) {
    const std::string detour = (flags & 8) != 0 ? "\\..\\..\\sub\\.\\" : "\\";
    CheckSearch(files, "E:\\sub" + detour + pattern, entries, expected, mask);
  }
  return 0;
}
