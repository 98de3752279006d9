// The work file, the block copy loop and the two commits that put a
// finished image in its place.
#include "rewrite/work_file.h"

#include <cmath>
#include <limits>
#include <vector>

#include "shell/command_frame.h"
#include "shell/work_file_path.h"

namespace zobrix {

namespace {

std::string WorkFileName() {
  return std::string(WorkFilePath);
}

// Copies the finished work file into a replacement of destination_path and
// puts it in place in one step; until then the destination is untouched.
void CommitWorkFile(Session& session, const std::string& destination_path,
                    const std::optional<Attributes>& attributes, std::uint32_t block_size,
                    const CopyStep& step, File& work) {
  File destination = session.machine.CreateReplacement(destination_path);
  CopyInBlocks(work, destination, block_size, step);
  destination.Commit(attributes);
}

}  // namespace

File CreateWorkFile(Session& session) {
  const std::string path = WorkFileName();
  // A work file left read-only by an earlier run must not stop the create.
  session.machine.SetAttributes(path, Attributes{});
  CheckNotOnCdrom(session, path);
  return session.machine.Create(path);
}

File OpenWorkFile(Session& session) {
  return session.machine.OpenRead(WorkFileName());
}

void DeleteWorkFile(Session& session) {
  const std::string path = WorkFileName();
  CheckNotOnCdrom(session, path);
  session.machine.Delete(path);
}

void CopyInBlocks(File& source, File& destination, std::uint32_t block_size, const CopyStep& step) {
  std::vector<std::uint8_t> buffer(block_size);
  for (;;) {
    const std::uint32_t copied = source.Read(buffer.data(), block_size);
    // File::Write throws on a short write, so an incomplete copy never
    // reaches a commit.
    if (copied > 0) destination.Write(buffer.data(), copied);
    if (step) step(copied);
    if (copied == 0) break;
  }
}

std::uint16_t ProgressPercent(std::int32_t done, std::int32_t total) {
  const double percent = static_cast<double>(done) / static_cast<double>(total) * 100.0;
  const double rounded = std::round(percent);  // halves away from zero
  if (!(rounded > 0.0)) return 0;              // NaN included
  if (rounded >= std::numeric_limits<std::uint16_t>::max()) {
    return std::numeric_limits<std::uint16_t>::max();
  }
  return static_cast<std::uint16_t>(rounded);
}

void ReplaceInput(Session& session, const std::string& input_path, File& input,
                  const Attributes& saved_attributes, std::uint32_t block_size,
                  const CopyStep& step) {
  CheckNotOnCdrom(session, input_path);
  // The input is not deleted: its replacement takes its place at the commit.
  input.Close();
  File work = OpenWorkFile(session);
  CheckNotOnCdrom(session, input_path);
  CommitWorkFile(session, input_path, saved_attributes, block_size, step, work);
}

void WriteToTarget(Session& session, const std::string& target_path,
                   const std::optional<Attributes>& final_attributes, std::uint32_t block_size,
                   const CopyStep& step) {
  File work = OpenWorkFile(session);
  CheckNotOnCdrom(session, target_path);
  CommitWorkFile(session, target_path, final_attributes, block_size, step, work);
}

}  // namespace zobrix
