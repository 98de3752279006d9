// The work file, the block copy loop and the two commits that put a
// finished image in its place.
#include "rewrite/work_file.h"

#include "platform/files/block_copy.h"
#include "shell/command_frame.h"
#include "shell/work_file_path.h"

namespace zobrix {

namespace {

std::string WorkFileName() {
  return std::string(WorkFilePath);
}

// Copies the finished work file, from its start, into a replacement of
// destination_path and puts it in place in one step; until then the
// destination is untouched.
void CommitWorkFile(Session& session, const std::string& destination_path, File& work,
                    const std::optional<Attributes>& attributes, ReadOnlyDestination read_only,
                    const CommitCheck& check, std::uint32_t block_size, const CopyStep& step) {
  work.Seek(0);
  ReplacementFile destination =
      session.machine.files().CreateReplacement(destination_path, read_only, LinkRule::Follow);
  CopyInBlocks(session.machine.copy_buffers(), work, destination, block_size, step);
  destination.Commit(attributes, check);
}

}  // namespace

File CreateWorkFile(Session& session) {
  const std::string path = WorkFileName();
  // A work file left read-only by an earlier run must not stop the create.
  session.machine.files().SetAttributes(path, Attributes{});
  CheckNotOnCdrom(session, path);
  return session.machine.files().Create(path);
}

void DeleteWorkFile(Session& session) {
  const std::string path = WorkFileName();
  CheckNotOnCdrom(session, path);
  session.machine.files().Delete(path);
}

void CopyInBlocks(CopyBuffers& buffers, File& source, File& destination, std::uint32_t block_size,
                  const CopyStep& step) {
  // Read and written in large pieces; the step still runs once per block,
  // and only once the block is in the destination. After a failure the
  // blocks before the failing byte have been counted and no later one.
  // File::Write throws on a short write, so an incomplete copy never
  // reaches a commit.
  CopyFileBlocks(source, destination, block_size, buffers.Piece(), step);
  if (step) step(0);
}

void ReplaceInput(Session& session, CommandInput& input, File& work, ReadOnlyDestination read_only,
                  std::uint32_t block_size, const CopyStep& step) {
  CheckNotOnCdrom(session, input.path);
  const CommitCheck check{input.file.StampAtOpen(), {&input.file}};
  CommitWorkFile(session, input.path, work, input.attributes, read_only, check, block_size, step);
  // The lock ends only now that the new image is in place.
  input.file.Close();
}

void WriteToTarget(Session& session, const std::string& target_path, File& work,
                   const std::optional<Attributes>& final_attributes, ReadOnlyDestination read_only,
                   const CommitCheck& check, std::uint32_t block_size, const CopyStep& step) {
  CheckNotOnCdrom(session, target_path);
  CommitWorkFile(session, target_path, work, final_attributes, read_only, check, block_size, step);
}

}  // namespace zobrix
