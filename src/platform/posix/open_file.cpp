// Reads, writes, positions, stamps and attributes of a descriptor.
#include "platform/posix/open_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/dos/dos_errors.h"
#include "platform/posix/support.h"

namespace zobrix::posix {

namespace {

// Keeps the descriptor's offset in position_, so that reads, writes and seeks in a row need no
// lseek to learn where they stand. Minus one means unknown, and CurrentOffset then asks the
// descriptor. Read, Write and Seek set it to -1 before they touch the descriptor and store the new
// offset only on success, so that a throw leaves no stale value behind. Position and Size throw
// rather than cut a value above 4294967295 to 32 bits.
constexpr off_t LargestPosition = std::numeric_limits<std::uint32_t>::max();

// The reason is EFBIG's own text, since no system call has failed here and errno would say
// nothing.
[[noreturn]] void ThrowTooLarge(DosError error, const std::string& path) {
  throw IoError(error, path, std::strerror(EFBIG));
}

}  // namespace

PosixOpenFile::PosixOpenFile(int fd, std::string path, SysCalls& sys, FileAccess access)
    : fd_(fd), path_(std::move(path)), sys_(sys), access_(access) {}

PosixOpenFile::~PosixOpenFile() {
  CloseQuietly();
}

void PosixOpenFile::CloseQuietly() noexcept {
  // The exchange marks the file closed, so that a later call, such as the destructor's, does
  // nothing.
  if (fd_ >= 0) sys_.Close(std::exchange(fd_, -1));
}

long long PosixOpenFile::CurrentOffset() {
  // On a descriptor that cannot seek this stays -1, so callers must expect a negative offset.
  if (position_ < 0) position_ = sys_.Lseek(fd_, 0, SEEK_CUR);
  return position_;
}

std::uint32_t PosixOpenFile::Read(void* buffer, std::uint32_t count) {
  const off_t position = CurrentOffset();
  if (position > LargestPosition) ThrowTooLarge(DosError::DiskReadError, path_);
  // Nothing beyond the largest 32-bit position is ever read.
  if (position >= 0 && count > LargestPosition - position) {
    // At position 4294967290 a count of 10 becomes 5; at 4294967295 it becomes 0, which looks like
    // the end of the file.
    count = static_cast<std::uint32_t>(LargestPosition - position);
  }
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::uint32_t done = 0;
  // Until the read is done the descriptor's offset is the truth.
  position_ = -1;
  while (done < count) {
    const ssize_t got = sys_.Read(fd_, bytes + done, count - done);
    if (got < 0) ThrowHostError(errno, Operation::Read, path_, path_);
    if (got == 0) break;
    done += static_cast<std::uint32_t>(got);
  }
  if (position >= 0) position_ = position + done;
  return done;
}

void PosixOpenFile::Write(const void* data, std::uint32_t count) {
  const off_t position = CurrentOffset();
  // Checked before any byte goes out: at position 4294967290 a count of 5 passes and 6 is refused
  // whole.
  if (position >= 0 && static_cast<off_t>(count) > LargestPosition - position) {
    ThrowTooLarge(DosError::DiskWriteError, path_);
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint32_t done = 0;
  position_ = -1;
  while (done < count) {
    const ssize_t wrote = sys_.Write(fd_, bytes + done, count - done);
    if (wrote < 0) ThrowHostError(errno, Operation::Write, path_, path_);
    // A write that takes nothing would keep this loop going forever, so it ends as an error.
    if (wrote == 0) {
      throw IoError(DosError::DiskWriteError, path_,
                    "short write: " + std::to_string(done) + " of " + std::to_string(count) +
                        " bytes written");
    }
    done += static_cast<std::uint32_t>(wrote);
  }
  if (position >= 0) position_ = position + done;
}

void PosixOpenFile::Seek(std::uint32_t position) {
  // The cached offset is the descriptor's: no call when it already stands
  // there, as it does for most seeks of a stream that reads ahead.
  if (position_ == static_cast<off_t>(position)) return;
  position_ = -1;
  if (sys_.Lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
    ThrowHostError(errno, Operation::Read, path_, path_);
  }
  position_ = static_cast<off_t>(position);
}

void PosixOpenFile::Truncate() {
  const off_t position = CurrentOffset();
  // A negative offset comes from an lseek that failed just now, so errno still holds its reason.
  if (position < 0) ThrowHostError(errno, Operation::Write, path_, path_);
  if (sys_.Ftruncate(fd_, position) != 0) {
    ThrowHostError(errno, Operation::Write, path_, path_);
  }
}

std::uint32_t PosixOpenFile::Position() {
  const off_t position = CurrentOffset();
  if (position < 0) ThrowHostError(errno, Operation::Read, path_, path_);
  if (position > LargestPosition) ThrowTooLarge(DosError::DiskReadError, path_);
  return static_cast<std::uint32_t>(position);
}

std::uint32_t PosixOpenFile::Size() {
  struct stat st;
  if (sys_.Fstat(fd_, &st) != 0) ThrowHostError(errno, Operation::Read, path_, path_);
  if (st.st_size > LargestPosition) ThrowTooLarge(DosError::DiskReadError, path_);
  return static_cast<std::uint32_t>(st.st_size);
}

FileStamp PosixOpenFile::StampNow() const {
  struct stat st;
  if (fd_ < 0 || sys_.Fstat(fd_, &st) != 0) return FileStamp{};
  return StampOfStatus(st);
}

Attributes PosixOpenFile::CurrentAttributes() const {
  struct stat st;
  if (sys_.Fstat(fd_, &st) != 0) ThrowHostError(errno, Operation::Read, path_, path_);
  return AttributesOf(st, LastComponent(path_));
}

bool PosixOpenFile::ChangeAttributes(const Attributes& attributes) {
  struct stat st;
  if (fd_ < 0 || sys_.Fstat(fd_, &st) != 0) return false;
  const mode_t mode = ModeForAttributes(st.st_mode, attributes);
  // The mask drops the file type bits of st_mode. An unchanged mode succeeds without Fchmod, which
  // the kernel would refuse to a user who does not own the file.
  if (mode == (st.st_mode & 07777)) return true;
  return sys_.Fchmod(fd_, mode) == 0;
}

void PosixOpenFile::Close() {
  const bool written = writable();
  // The descriptor is given up before the result is judged, so that a throw below cannot lead to a
  // second close.
  const int result = sys_.Close(std::exchange(fd_, -1));
  // A file system may report a failed write only when the file is closed.
  if (result != 0 && written && errno != EINTR) {
    ThrowHostError(errno, Operation::Write, path_, path_);
  }
}

}  // namespace zobrix::posix
