// Drive letters on the host: DOS paths, host paths and the CD-ROM drive.
#include "platform/posix/drive_table.h"

#include <sys/statfs.h>

#include <algorithm>
#include <climits>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos_pattern.h"
#include "platform/posix/support.h"

namespace zobrix::posix {

namespace {

// statfs magic numbers of the optical file systems.
constexpr unsigned long Iso9660Magic = 0x9660;
constexpr unsigned long UdfMagic = 0x15013346;

// The components of a path, split at '/' (and at '\' with backslash_too):
// "." is dropped and ".." goes one level up, never above the root, so that
// no path leaves the directory it starts from.
std::vector<std::string> NormalComponents(std::string_view path, bool backslash_too) {
  std::vector<std::string> components;
  const std::string_view separators = backslash_too ? "/\\" : "/";
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find_first_of(separators, start), path.size());
    const std::string_view component = path.substr(start, end - start);
    if (component == ".." && !components.empty()) {
      components.pop_back();
    } else if (!component.empty() && component != "." && component != "..") {
      components.emplace_back(component);
    }
    start = end + 1;
  }
  return components;
}

std::string JoinComponents(const std::vector<std::string>& components) {
  std::string joined;
  for (const std::string& component : components) joined += "/" + component;
  return joined.empty() ? "/" : joined;
}

std::string NormalizeAbsolute(std::string_view absolute) {
  return JoinComponents(NormalComponents(absolute, false));
}

// The path with every symbolic link of its existing part resolved; the part
// that does not exist yet is appended as written.
std::string CanonicalPath(SysCalls& sys, const std::string& absolute) {
  std::string existing = absolute;
  std::vector<std::string> missing;
  char resolved[PATH_MAX];
  for (;;) {
    if (sys.RealPath(existing.c_str(), resolved) != nullptr) {
      std::string path = resolved;
      for (auto part = missing.rbegin(); part != missing.rend(); ++part) path += "/" + *part;
      return NormalizeAbsolute(path);
    }
    if (existing == "/" || existing.empty()) return NormalizeAbsolute(absolute);
    missing.push_back(LastComponent(existing));
    existing = ParentDirectory(existing);
  }
}

// The nearest part of the path that exists decides the file system of a
// file that is yet to be created.
bool LiesOnOpticalFileSystem(const std::string& canonical) {
  std::string existing = canonical;
  for (;;) {
    struct statfs fs;
    if (::statfs(existing.c_str(), &fs) == 0) {
      const auto magic = static_cast<unsigned long>(fs.f_type);
      return magic == Iso9660Magic || magic == UdfMagic;
    }
    if (existing == "/") return false;
    existing = ParentDirectory(existing);
  }
}

// True when path is directory or lies below it, whole components only.
bool LiesUnder(const std::string& path, const std::string& directory) {
  if (directory == "/") return true;
  return path == directory ||
         (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
          path[directory.size()] == '/');
}

struct AssignedDrive {
  char letter = 0;
  std::string canonical_directory;
};

// The assigned directory with the longest match, so that a drive assigned
// inside another one wins for its own files.
AssignedDrive FindAssignedDrive(SysCalls& sys, const std::map<char, std::string>& assigned,
                                const std::string& canonical) {
  AssignedDrive best;
  for (const auto& [letter, directory] : assigned) {
    const std::string canonical_directory = CanonicalPath(sys, directory);
    if (!LiesUnder(canonical, canonical_directory)) continue;
    if (best.letter == 0 || canonical_directory.size() > best.canonical_directory.size()) {
      best = AssignedDrive{letter, canonical_directory};
    }
  }
  return best;
}

std::string ToDosForm(char letter, const std::string& path_in_drive) {
  std::string dos(1, letter);
  dos.push_back(':');
  for (char c : path_in_drive) dos.push_back(c == '/' ? '\\' : UpperCaseLetter(c));
  return dos;
}

}  // namespace

DriveTable::DriveTable(std::string work_directory, Detection detection, SysCalls& sys)
    : work_directory_(std::move(work_directory)), detection_(detection), sys_(sys) {}

void DriveTable::Assign(char letter, std::string host_directory) {
  assigned_[UpperCaseLetter(letter)] = NormalizeAbsolute(AbsoluteHostPath(host_directory));
}

void DriveTable::SetCdromDrives(char first_letter, int count) {
  probe_ = nullptr;
  cdrom_letter_ = count > 0 ? UpperCaseLetter(first_letter) : 0;
  cdrom_count_ = count > 0 ? count : 0;
}

void DriveTable::SetCdromProbe(char letter, std::function<bool()> mounted) {
  SetCdromDrives(letter, 0);
  probe_letter_ = UpperCaseLetter(letter);
  probe_ = std::move(mounted);
}

bool DriveTable::MayBeCdromDrive(char letter) const {
  const char upper = UpperCaseLetter(letter);
  if (probe_) return upper == probe_letter_;
  return cdrom_count_ > 0 && upper >= cdrom_letter_ && upper < cdrom_letter_ + cdrom_count_;
}

void DriveTable::Probe() const {
  if (!probe_) return;
  const bool mounted = std::exchange(probe_, nullptr)();
  cdrom_letter_ = mounted ? probe_letter_ : 0;
  cdrom_count_ = mounted ? 1 : 0;
}

char DriveTable::CdromDriveLetter() const {
  Probe();
  return cdrom_count_ > 0 ? cdrom_letter_ : 0;
}

int DriveTable::CdromDriveCount() const {
  Probe();
  return cdrom_count_;
}

std::string DriveTable::ToHostPath(const std::string& path) const {
  if (!IsDosPath(path)) return path;
  const char letter = UpperCaseLetter(path[0]);
  std::string directory;
  if (letter == 'C') {
    directory = work_directory_;
  } else if (const auto found = assigned_.find(letter); found != assigned_.end()) {
    directory = found->second;
  } else {
    return {};  // a drive that stands for no host directory
  }
  const std::vector<std::string> components =
      NormalComponents(std::string_view(path).substr(2), true);
  if (components.empty()) return directory;
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return (directory == "/" ? "" : directory) + JoinComponents(components);
}

std::string DriveTable::ExpandPath(const std::string& path) const {
  if (IsDosPath(path)) {
    const std::vector<std::string> components =
        NormalComponents(std::string_view(path).substr(2), true);
    return ToDosForm(UpperCaseLetter(path[0]), JoinComponents(components));
  }
  const std::string given = AbsoluteHostPath(path);
  const std::string absolute = NormalizeAbsolute(given);
  const std::string canonical = CanonicalPath(sys_, given);
  // An assigned directory is the root of its drive.
  const AssignedDrive assigned = FindAssignedDrive(sys_, assigned_, canonical);
  if (assigned.letter != 0) {
    const std::string inside = assigned.canonical_directory == "/"
                                   ? canonical
                                   : canonical.substr(assigned.canonical_directory.size());
    return ToDosForm(assigned.letter, inside.empty() ? "/" : inside);
  }
  // A path that normalising left as it was has the canonical form found
  // above; only one with '.', '..' or doubled slashes is resolved again.
  if (absolute == given) return ToDosForm(UnassignedDriveOf(canonical), absolute);
  const std::string normal_canonical = CanonicalPath(sys_, absolute);
  const char letter = FindAssignedDrive(sys_, assigned_, normal_canonical).letter;
  return ToDosForm(letter != 0 ? letter : UnassignedDriveOf(normal_canonical), absolute);
}

char DriveTable::UnassignedDriveOf(const std::string& canonical) const {
  if (detection_ == Detection::OpticalFileSystems && LiesOnOpticalFileSystem(canonical)) {
    const char cdrom = CdromDriveLetter();
    return cdrom != 0 ? cdrom : 'D';
  }
  return 'C';
}

}  // namespace zobrix::posix
