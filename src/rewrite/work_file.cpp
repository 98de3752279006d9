#include "rewrite/work_file.h"

#include "platform/files/block_copy.h"
#include "shell/command_frame.h"
#include "shell/work_file_path.h"

namespace zobrix {

File CreateWorkFile(Session& session) {
  const std::string path(WorkFilePath);
  // A work file left read-only by an earlier run must not stop the create.
  session.machine.files().SetAttributes(path, Attributes{});
  CheckNotOnCdrom(session, path);
  return session.machine.files().Create(path);
}

void DeleteWorkFile(Session& session) {
  const std::string path(WorkFilePath);
  CheckNotOnCdrom(session, path);
  session.machine.files().Delete(path);
}

void CopyInBlocks(CopyBuffers& buffers, File& source, File& destination, std::uint32_t block_size,
                  const CopyStep& step) {
  // Read and written in large pieces; the step still runs once per block,
  // and only once the block is in the destination. After a failure the
  // blocks before the failing byte have been counted and no later one.
  CopyFileBlocks(source, destination, block_size, buffers.Piece(), step);
  if (step) step(0);
}

void ReplaceInput(Session& session, CommandInput& input, File& work, ReadOnlyDestination read_only,
                  std::uint32_t block_size, const CopyStep& step) {
  const CommitCheck check{input.file.StampAtOpen(), {&input.file}};
  WriteToTarget(session, input.path, work, input.attributes, read_only, check, block_size, step);
  // The lock ends only now that the new image is in place.
  input.file.Close();
}

void WriteToTarget(Session& session, const std::string& target_path, File& work,
                   const std::optional<Attributes>& final_attributes, ReadOnlyDestination read_only,
                   const CommitCheck& check, std::uint32_t block_size, const CopyStep& step) {
  CheckNotOnCdrom(session, target_path);
  // The finished work file, from its start, into a replacement of the
  // target, put in place in one step; until then the target is untouched.
  work.Seek(0);
  ReplacementFile destination =
      session.machine.files().CreateReplacement(target_path, read_only, LinkRule::Follow);
  CopyInBlocks(session.machine.copy_buffers(), work, destination, block_size, step);
  destination.Commit(final_attributes, check);
}

}  // namespace zobrix
