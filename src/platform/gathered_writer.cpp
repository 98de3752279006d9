// Gathered writes with steps that wait for their bytes.
#include "platform/gathered_writer.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

namespace zobrix {

// Gathers bytes and writes them to the file when gather_size_ of them are held or Flush is called.
// Steps given to AfterWritten wait in steps_ with the byte count they depend on, and run once
// those bytes are written. start_ is the file position of the first gathered byte, against which a
// failed write is measured.
GatheredWriter::GatheredWriter(File& file, std::size_t gather_size)
    : file_(file), gather_size_(std::max<std::size_t>(gather_size, 1)), start_(file.Position()) {
  bytes_.reserve(gather_size_);
}

void GatheredWriter::Write(const void* data, std::uint32_t count) {
  const auto* from = static_cast<const std::uint8_t*>(data);
  while (count > 0) {
    const auto n =
        static_cast<std::uint32_t>(std::min<std::size_t>(count, gather_size_ - bytes_.size()));
    bytes_.insert(bytes_.end(), from, from + n);
    from += n;
    count -= n;
    if (bytes_.size() == gather_size_) Flush();
  }
}

void GatheredWriter::WriteTextLine(std::string_view line) {
  Write(line.data(), static_cast<std::uint32_t>(line.size()));
  Write("\r\n", 2);
}

void GatheredWriter::AfterWritten(std::function<void()> step) {
  if (bytes_.empty()) {
    step();
  } else {
    steps_.push_back({bytes_.size(), std::move(step)});
  }
}

void GatheredWriter::Flush() {
  if (bytes_.empty()) return;
  try {
    file_.Write(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
  } catch (const IoError&) {
    // If 20 bytes got out, a step waiting for 10 still runs and one waiting for 30 is dropped.
    const std::size_t written = BytesWrittenBeforeFailure();
    bytes_.clear();
    RunStepsUpTo(written);
    throw;
  }
  start_ += static_cast<std::uint32_t>(bytes_.size());
  bytes_.clear();
  RunStepsUpTo(std::numeric_limits<std::size_t>::max());
}

std::size_t GatheredWriter::BytesWrittenBeforeFailure() {
  try {
    return file_.Position() - start_;
  } catch (const IoError&) {
    return 0;
  }
}

void GatheredWriter::RunStepsUpTo(std::size_t written) {
  std::vector<WaitingStep> steps;
  // Taken out first, so a step that queues another does not change the list being walked.
  steps.swap(steps_);
  for (WaitingStep& step : steps) {
    // Counts never fall along the list, so the first one too high ends it.
    if (step.after > written) break;
    step.run();
  }
}

}  // namespace zobrix
