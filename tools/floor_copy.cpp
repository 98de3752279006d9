// The floors of the rewriting benchmarks: the least a careful program does to
// read a file, copy it, or replace a file safely through a work file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr std::size_t DefaultBufferBytes = 128 * 1024;
constexpr std::size_t PageBytes = 4096;
constexpr int TempNameAttempts = 16;

[[noreturn]] void ThrowSystemError(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Closes its descriptor; a close that fails is an error where the caller
// asks for it (Close), since a write may only fail there.
class Fd {
 public:
  Fd(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
    if (fd_ < 0) ThrowSystemError(name_);
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  const std::string& Name() const { return name_; }
  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) ThrowSystemError("close " + name_);
  }

 private:
  int fd_;
  std::string name_;
};

// A page-aligned buffer, as large reads and writes want it.
class Buffer {
 public:
  explicit Buffer(std::size_t size) : size_(size) {
    void* memory = nullptr;
    if (::posix_memalign(&memory, PageBytes, size_) != 0) throw std::bad_alloc();
    data_.reset(static_cast<char*>(memory));
  }
  char* Data() const { return data_.get(); }
  std::size_t Size() const { return size_; }

 private:
  struct Free {
    void operator()(char* memory) const { std::free(memory); }
  };
  std::size_t size_;
  std::unique_ptr<char, Free> data_;
};

// Reads up to the buffer's size; 0 at the end of the file.
std::size_t ReadSome(const Fd& in, const Buffer& buffer) {
  for (;;) {
    const ssize_t got = ::read(in.Get(), buffer.Data(), buffer.Size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowSystemError("read " + in.Name());
  }
}

void WriteAll(const Fd& out, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(out.Get(), data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) ThrowSystemError("write " + out.Name());
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

unsigned long long ReadAll(const Fd& in, const Buffer& buffer) {
  unsigned long long total = 0;
  while (const std::size_t got = ReadSome(in, buffer)) total += got;
  return total;
}

void CopyAll(const Fd& in, const Fd& out, const Buffer& buffer) {
  while (const std::size_t got = ReadSome(in, buffer)) WriteAll(out, buffer.Data(), got);
}

void SyncFile(const Fd& fd) {
  if (::fsync(fd.Get()) != 0) ThrowSystemError("fsync " + fd.Name());
}

Fd OpenInput(const std::string& path) {
  return Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC), path);
}

Fd CreateOutput(const std::string& path) {
  return Fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), path);
}

void CopyFile(const std::string& from, const std::string& to, bool sync, const Buffer& buffer) {
  const Fd in = OpenInput(from);
  Fd out = CreateOutput(to);
  CopyAll(in, out, buffer);
  if (sync) SyncFile(out);
  out.Close();
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastComponentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string HiddenTempName() {
  std::random_device random;
  return ".floor-" + std::to_string(random()) + ".tmp";
}

// The replacement of a file in its folder: an unnamed file (O_TMPFILE)
// where the file system and /proc allow linking it in, a hidden named one
// elsewhere. A replacement that is never committed leaves nothing behind.
class Replacement {
 public:
  explicit Replacement(const std::string& target)
      : dir_(::open(ParentOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
             ParentOf(target)),
        name_(LastComponentOf(target)),
        file_(OpenFile(), target + " (replacement)") {}
  ~Replacement() {
    if (!committed_ && !unnamed_) ::unlinkat(dir_.Get(), temp_name_.c_str(), 0);
  }
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  const Fd& File() const { return file_; }
  void Commit(mode_t mode);

 private:
  int OpenFile();
  Fd dir_;
  std::string name_;
  std::string temp_name_;
  bool unnamed_ = false;
  bool committed_ = false;
  Fd file_;
};

int Replacement::OpenFile() {
  const int fd = ::openat(dir_.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 && ::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) == 0) {
    unnamed_ = true;
    return fd;
  }
  if (fd >= 0) ::close(fd);
  for (int attempt = 0; attempt < TempNameAttempts; ++attempt) {
    temp_name_ = HiddenTempName();
    const int named = ::openat(dir_.Get(), temp_name_.c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (named >= 0 || errno != EEXIST) return named;
  }
  return -1;
}

// Flushes the file, gives it its name over the target and flushes the folder.
void Replacement::Commit(mode_t mode) {
  if (::fchmod(file_.Get(), mode) != 0) ThrowSystemError("fchmod " + file_.Name());
  SyncFile(file_);
  if (unnamed_) {
    temp_name_ = HiddenTempName();
    const std::string proc = "/proc/self/fd/" + std::to_string(file_.Get());
    if (::linkat(AT_FDCWD, proc.c_str(), dir_.Get(), temp_name_.c_str(), AT_SYMLINK_FOLLOW) != 0)
      ThrowSystemError("linkat " + file_.Name());
    unnamed_ = false;
  }
  if (::renameat(dir_.Get(), temp_name_.c_str(), dir_.Get(), name_.c_str()) != 0)
    ThrowSystemError("renameat " + file_.Name());
  committed_ = true;
  file_.Close();
  SyncFile(dir_);
}

// The mode the target has, or that of a new file.
mode_t TargetMode(const std::string& target) {
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0) return status.st_mode & 07777;
  if (errno != ENOENT) ThrowSystemError("stat " + target);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Removes a work file when it goes, also after a failure.
class WorkFile {
 public:
  explicit WorkFile(std::string path)
      : path_(std::move(path)),
        fd_(::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600), path_) {}
  ~WorkFile() {
    if (!removed_) ::unlink(path_.c_str());
  }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  Fd& File() { return fd_; }
  void Remove() {
    fd_.Close();
    removed_ = true;
    if (::unlink(path_.c_str()) != 0) ThrowSystemError("unlink " + path_);
  }

 private:
  std::string path_;
  Fd fd_;
  bool removed_ = false;
};

// Copies the input into a work file, then the work file into a replacement
// of the target, which it commits; the work file is removed.
void ReplaceThroughWorkFile(const std::string& input, const std::string& work_dir,
                            const std::string& target, const Buffer& buffer) {
  WorkFile work(work_dir + "/floor-work-" + std::to_string(::getpid()));
  {
    const Fd in = OpenInput(input);
    CopyAll(in, work.File(), buffer);
  }
  if (::lseek(work.File().Get(), 0, SEEK_SET) != 0) ThrowSystemError("lseek " + work.File().Name());
  Replacement replacement(target);
  CopyAll(work.File(), replacement.File(), buffer);
  replacement.Commit(TargetMode(target));
  work.Remove();
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: floor_copy [--buffer BYTES] read FILE\n"
               "       floor_copy [--buffer BYTES] copy IN OUT\n"
               "       floor_copy [--buffer BYTES] copy-fsync IN OUT\n"
               "       floor_copy [--buffer BYTES] atomic IN WORKDIR TARGET\n");
  std::exit(2);
}

std::size_t ParseBufferBytes(const char* text) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || value == 0 || value > (1ULL << 30)) Usage();
  return static_cast<std::size_t>(value);
}

void RunMode(std::string_view mode, char** args, int count, const Buffer& buffer) {
  if (mode == "read" && count == 1) {
    const Fd in = OpenInput(args[0]);
    ReadAll(in, buffer);
  } else if ((mode == "copy" || mode == "copy-fsync") && count == 2) {
    CopyFile(args[0], args[1], mode == "copy-fsync", buffer);
  } else if (mode == "atomic" && count == 3) {
    ReplaceThroughWorkFile(args[0], args[1], args[2], buffer);
  } else {
    Usage();
  }
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  std::size_t buffer_bytes = DefaultBufferBytes;
  if (argc > 2 && std::string_view(argv[1]) == "--buffer") {
    buffer_bytes = ParseBufferBytes(argv[2]);
    first = 3;
  }
  if (argc <= first) Usage();
  try {
    const Buffer buffer(buffer_bytes);
    RunMode(argv[first], argv + first + 1, argc - first - 1, buffer);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "floor_copy: %s\n", error.what());
    return 1;
  }
  return 0;
}
