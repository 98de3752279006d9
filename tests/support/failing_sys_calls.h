// A file layer seam for fault tests: counts calls, fails chosen ones.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/posix/sys_calls.h"

namespace zobrix::testing {

class FailingSysCalls : public posix::SysCalls {
 public:
  // Stat counts Lstat, Fstat and FstatAt too; Chmod counts Fchmod.
  enum class Call {
    Open,
    Read,
    Write,
    Fsync,
    Close,
    Rename,
    LinkAt,
    Unlink,
    Flock,
    Stat,
    Chmod,
    Lseek,
    OpenDir,
    Mkdir,
  };
  static constexpr std::size_t CallKinds = 14;

  // The nth call (from 1, counted from now on) of this kind fails with
  // error_number and does nothing. Open counts OpenAt too.
  void FailNth(Call call, int nth, int error_number);
  // The nth write from now on writes only its first `bytes` bytes (0: none)
  // and reports that count, as a full disk would.
  void ShortenNthWrite(int nth, std::size_t bytes);
  // Every open whose flags hold all of these bits fails, e.g. O_TMPFILE on
  // a file system that does not know it.
  void FailOpensWithFlags(int flags, int error_number);
  // Forgets every planned failure; the counts go on.
  void ClearFailures();

  int Count(Call call) const { return counts_[Index(call)]; }
  // How many failures planned with FailNth and ShortenNthWrite have
  // happened.
  int Triggered() const { return triggered_; }

  int Open(const char* path, int flags, mode_t mode) override;
  int OpenAt(int dir_fd, const char* path, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buffer, size_t count) override;
  ssize_t Write(int fd, const void* data, size_t count) override;
  int Fsync(int fd) override;
  int Close(int fd) override;
  int LinkAt(int old_dir_fd, const char* old_path, int new_dir_fd, const char* new_path,
             int flags) override;
  int Unlink(const char* path) override;
  int RenameAt(int from_dir_fd, const char* from, int to_dir_fd, const char* to) override;
  int UnlinkAt(int dir_fd, const char* path) override;
  int Flock(int fd, int operation) override;
  int Stat(const char* path, struct stat* st) override;
  int Lstat(const char* path, struct stat* st) override;
  int Fstat(int fd, struct stat* st) override;
  int FstatAt(int dir_fd, const char* path, struct stat* st, int flags) override;
  int Chmod(const char* path, mode_t mode) override;
  int Fchmod(int fd, mode_t mode) override;
  off_t Lseek(int fd, off_t offset, int whence) override;
  DIR* OpenDir(const char* path) override;
  int Mkdir(const char* path, mode_t mode) override;

 private:
  struct PlannedFailure {
    Call call;
    int at_count;  // the value of the count at which it happens
    int error_number;
    std::optional<std::size_t> short_write_bytes;
  };
  struct FlagFailure {
    int flags;
    int error_number;
  };

  static std::size_t Index(Call call) { return static_cast<std::size_t>(call); }
  // Counts the call; the planned failure for it, if any.
  const PlannedFailure* CountAndCheck(Call call);
  // Counts the call; true (with errno set) when it is to fail.
  bool Fails(Call call);
  bool FailsForFlags(int flags);

  std::array<int, CallKinds> counts_{};
  std::vector<PlannedFailure> failures_;
  std::vector<FlagFailure> flag_failures_;
  int triggered_ = 0;
};

}  // namespace zobrix::testing
