// Open files with 32-bit positions, and replacements committed in one step.
#include "platform/files/file.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/files/replacement_file.h"

namespace zobrix {

namespace {

constexpr std::int64_t LargestPosition = std::numeric_limits<std::uint32_t>::max();

}  // namespace

File::File(std::string path, std::unique_ptr<OpenFile> open)
    : path_(std::move(path)), open_(std::move(open)) {}

File& File::operator=(File&& other) noexcept {
  if (this == &other) return *this;
  // The hold of the file this one was goes before that file closes.
  hold_.reset();
  open_ = std::move(other.open_);
  hold_ = std::move(other.hold_);
  path_ = std::move(other.path_);
  stamp_at_open_ = other.stamp_at_open_;
  return *this;
}

OpenFile& File::open() const {
  if (!open_) throw IoError(DosError::FileNotOpen, path_, "the file is not open");
  return *open_;
}

std::uint32_t File::SizeAtOpen() {
  const std::int64_t size = stamp_at_open_.size;
  if (open().writable() || size < 0) return Size();
  if (size > LargestPosition) throw IoError(DosError::DiskReadError, path_, std::strerror(EFBIG));
  return static_cast<std::uint32_t>(size);
}

FileStamp File::StampNow() const {
  return open_ ? open_->StampNow() : FileStamp{};
}

bool File::ChangeAttributes(const Attributes& attributes) {
  return open_ && open_->ChangeAttributes(attributes);
}

void File::Close() {
  open();  // IoError when not open
  // Closed whatever the close reports, the hold let go of first.
  const std::unique_ptr<OpenFile> closing = std::move(open_);
  hold_.reset();
  closing->Close();
}

const File* CommitCheck::ChangedSource() const {
  for (const File* source : sources) {
    if (source != nullptr && source->IsOpen() &&
        !source->StampNow().SameContentAs(source->StampAtOpen())) {
      return source;
    }
  }
  return nullptr;
}

void ReplacementFile::Commit(const std::optional<Attributes>& attributes,
                             const CommitCheck& check) {
  try {
    dynamic_cast<OpenReplacement&>(open()).Commit(attributes, check);
  } catch (...) {
    Forget();
    throw;
  }
  Forget();
}

}  // namespace zobrix
