// Keeping a directory's names between searches, on its stamp.
#include "platform/posix/kept_names.h"

#include <sys/statfs.h>

#include <chrono>
#include <cstdint>

namespace zobrix::posix {

namespace {

// A name made, removed or renamed in a directory sets its modification
// time to the clock's coarse now. One last set longer ago than this can
// never come out equal again, whatever the clock's granularity.
constexpr std::int64_t SettledSeconds = 2;

// Local file systems: the time stamps come from this machine's clock.
bool StampsFromThisClock(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
    case 0xCA451A4E:  // bcachefs
      return true;
    default:
      return false;
  }
}

bool Settled(const struct stat& st) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t now_seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return st.st_mtim.tv_sec + SettledSeconds < now_seconds;
}

bool SameStamp(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

std::unique_ptr<KeptNames> KeptNames::Keep(SysCalls& sys, int dir_fd, std::string path,
                                           const struct stat& before, std::vector<Name> names) {
  struct statfs fs;
  if (!Settled(before) || sys.Statfs(path.c_str(), &fs) != 0 || !StampsFromThisClock(fs)) {
    return nullptr;
  }
  const int kept_fd = sys.DupCloseOnExec(dir_fd);
  if (kept_fd < 0) return nullptr;
  return std::unique_ptr<KeptNames>(
      new KeptNames(sys, kept_fd, std::move(path), before, std::move(names)));
}

KeptNames::KeptNames(SysCalls& sys, int dir_fd, std::string path, const struct stat& before,
                     std::vector<Name> names)
    : sys_(sys),
      dir_fd_(dir_fd),
      path_(std::move(path)),
      stamp_(before),
      names_(std::move(names)) {}

KeptNames::~KeptNames() {
  sys_.Close(dir_fd_);
}

bool KeptNames::StillStand() const {
  struct stat now;
  return sys_.Stat(path_.c_str(), &now) == 0 && SameStamp(now, stamp_);
}

}  // namespace zobrix::posix
