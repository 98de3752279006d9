// Writes to a file in large pieces, with steps (a meter's, say) that run
// only once the bytes before them are in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/files/aligned_buffer.h"
#include "platform/files/file.h"

namespace zobrix {

// Many small writes (a record, a text line) cost one system call each;
// this gathers them and writes them together. A step given after some
// bytes waits until they are written: when a write fails, the steps whose
// bytes reached the file have run and no later one has, so whatever the
// steps show stands where writing piece by piece would have left it. The
// bytes gather in a page-aligned buffer of whole pages and go out in
// pieces of that size.
class GatheredWriter {
 public:
  static constexpr std::size_t GatherSize = 128 * 1024;

  explicit GatheredWriter(File& file);

  // Throws what File::Write throws when a full piece fails.
  void Write(const void* data, std::uint32_t count);
  // Writes one text line ended by CR LF.
  void WriteTextLine(std::string_view line);
  // Runs step once every byte written so far is in the file (at once when
  // nothing is waiting).
  void AfterWritten(std::function<void()> step);
  // Writes what is gathered and runs the steps that waited for it. After
  // a failed write the gathered bytes are dropped: the file is not meant
  // to be used any more.
  void Flush();

 private:
  struct WaitingStep {
    std::size_t after;  // gathered bytes that come before it
    std::function<void()> run;
  };

  void RunStepsUpTo(std::size_t written);

  File& file_;
  AlignedBuffer buffer_;
  std::size_t gathered_ = 0;  // bytes waiting in buffer_
  std::uint32_t start_;       // where the gathered bytes go in the file
  std::vector<WaitingStep> steps_;
};

}  // namespace zobrix
