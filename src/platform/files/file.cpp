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

File::File() = default;

File::File(std::string path, std::unique_ptr<OpenFile> open)
    : path_(std::move(path)), open_(std::move(open)) {}

File::File(File&& other) noexcept = default;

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
File::~File() = default;

void File::RequireOpen() const {
  if (!open_) throw IoError(DosError::FileNotOpen, path_, "the file is not open");
}

std::uint32_t File::Read(void* buffer, std::uint32_t count) {
  RequireOpen();
  return open_->Read(buffer, count);
}

void File::Write(const void* data, std::uint32_t count) {
  RequireOpen();
  open_->Write(data, count);
}

void File::Truncate() {
  RequireOpen();
  open_->Truncate();
}

void File::WriteTextLine(std::string_view line) {
  std::string text(line);
  text += "\r\n";
  Write(text);
}

void File::Seek(std::uint32_t position) {
  RequireOpen();
  open_->Seek(position);
}

std::uint32_t File::Position() {
  RequireOpen();
  return open_->Position();
}

std::uint32_t File::Size() {
  RequireOpen();
  return open_->Size();
}

std::uint32_t File::SizeAtOpen() {
  RequireOpen();
  const std::int64_t size = stamp_at_open_.size;
  if (open_->writable() || size < 0) return Size();
  if (size > LargestPosition) throw IoError(DosError::DiskReadError, path_, std::strerror(EFBIG));
  return static_cast<std::uint32_t>(size);
}

FileStamp File::StampNow() const {
  return open_ ? open_->StampNow() : FileStamp{};
}

Attributes File::CurrentAttributes() const {
  RequireOpen();
  return open_->CurrentAttributes();
}

bool File::ChangeAttributes(const Attributes& attributes) {
  return open_ && open_->ChangeAttributes(attributes);
}

void File::Close() {
  RequireOpen();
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
  RequireOpen();
  try {
    dynamic_cast<OpenReplacement&>(open()).Commit(attributes, check);
  } catch (...) {
    Forget();
    throw;
  }
  Forget();
}

}  // namespace zobrix
