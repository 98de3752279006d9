// Gathered writes with steps that wait for their bytes.
#include "platform/files/gathered_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/files/block_reader.h"

namespace zobrix {

GatheredWriter::GatheredWriter(File& file)
    : file_(file), buffer_(GatherSize), start_(file.Position()) {}

void GatheredWriter::Write(const void* data, std::uint32_t count) {
  const auto* from = static_cast<const std::uint8_t*>(data);
  while (count > 0) {
    const auto n =
        static_cast<std::uint32_t>(std::min<std::size_t>(count, buffer_.size() - gathered_));
    std::memcpy(buffer_.data() + gathered_, from, n);
    gathered_ += n;
    from += n;
    count -= n;
    if (gathered_ == buffer_.size()) Flush();
  }
}

void GatheredWriter::WriteTextLine(std::string_view line) {
  Write(line.data(), static_cast<std::uint32_t>(line.size()));
  Write("\r\n", 2);
}

void GatheredWriter::AfterWritten(std::function<void()> step) {
  if (gathered_ == 0) {
    step();
  } else {
    steps_.push_back({gathered_, std::move(step)});
  }
}

void GatheredWriter::Flush() {
  if (gathered_ == 0) return;
  try {
    file_.Write(buffer_.data(), static_cast<std::uint32_t>(gathered_));
  } catch (const IoError&) {
    const std::size_t written = BytesDoneSince(file_, start_);
    gathered_ = 0;
    RunStepsUpTo(written);
    throw;
  }
  start_ += static_cast<std::uint32_t>(gathered_);
  gathered_ = 0;
  RunStepsUpTo(std::numeric_limits<std::size_t>::max());
}

void GatheredWriter::RunStepsUpTo(std::size_t written) {
  std::vector<WaitingStep> steps;
  steps.swap(steps_);
  for (WaitingStep& step : steps) {
    if (step.after > written) break;
    step.run();
  }
}

}  // namespace zobrix
