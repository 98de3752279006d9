// The work file, the block copy loop and the two commits that put a
// finished image in its place.
#include "rewrite/work_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "shell/command_frame.h"
#include "shell/work_file_path.h"

namespace zobrix {

namespace {

// How much one read or write of CopyInBlocks moves at most.
constexpr std::uint32_t CopyChunkSize = 16 * 1024;

// Runs the step once for every block of the count bytes (the last block
// may be shorter).
void StepBlocks(const CopyStep& step, std::uint32_t count, std::uint32_t block_size) {
  if (!step) return;
  for (std::uint32_t offset = 0; offset < count; offset += block_size) {
    step(std::min(block_size, count - offset));
  }
}

// The bytes a failed read or write moved before it failed, from the file's
// position; 0 when even that cannot be had.
std::uint32_t BytesMovedSince(File& file, std::uint32_t start) {
  try {
    return file.Position() - start;
  } catch (const IoError&) {
    return 0;
  }
}

// When a read or write of a chunk fails, a copy block by block would have
// stopped at the same byte, with every whole block before it copied and
// counted: those blocks are written and counted before the error goes on,
// so the meter stands where it would have stood.
std::uint32_t ReadChunk(File& source, std::uint32_t start, File& destination,
                        std::vector<std::uint8_t>& buffer, std::uint32_t block_size,
                        const CopyStep& step) {
  try {
    return source.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
  } catch (const IoError&) {
    const std::uint32_t got = BytesMovedSince(source, start);
    for (std::uint32_t offset = 0; offset + block_size <= got && offset < buffer.size();
         offset += block_size) {
      destination.Write(buffer.data() + offset, block_size);
      if (step) step(block_size);
    }
    throw;
  }
}

void WriteChunk(File& destination, std::uint32_t start, const std::uint8_t* bytes,
                std::uint32_t count, std::uint32_t block_size, const CopyStep& step) {
  try {
    // File::Write throws on a short write, so an incomplete copy never
    // reaches a commit.
    destination.Write(bytes, count);
  } catch (const IoError&) {
    const std::uint32_t written = std::min(BytesMovedSince(destination, start), count);
    StepBlocks(step, written - written % block_size, block_size);
    throw;
  }
}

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
  ReplacementFile destination = session.machine.CreateReplacement(destination_path, read_only);
  CopyInBlocks(work, destination, block_size, step);
  destination.Commit(attributes, check);
}

}  // namespace

File CreateWorkFile(Session& session) {
  const std::string path = WorkFileName();
  // A work file left read-only by an earlier run must not stop the create.
  session.machine.SetAttributes(path, Attributes{});
  CheckNotOnCdrom(session, path);
  return session.machine.Create(path);
}

void DeleteWorkFile(Session& session) {
  const std::string path = WorkFileName();
  CheckNotOnCdrom(session, path);
  session.machine.Delete(path);
}

void CopyInBlocks(File& source, File& destination, std::uint32_t block_size, const CopyStep& step) {
  // A system call costs more than copying a block, so the files are read
  // and written many blocks at a time. The step still runs once per block
  // with the same counts as block by block: a read of a file is short only
  // at its end, so only the last block before the end can be short.
  const std::uint32_t blocks = std::max<std::uint32_t>(1, CopyChunkSize / block_size);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(block_size) * blocks);
  // Where each chunk starts in either file, for the recovery of a failure.
  std::uint32_t read_at = source.Position();
  std::uint32_t write_at = destination.Position();
  for (;;) {
    const std::uint32_t copied = ReadChunk(source, read_at, destination, buffer, block_size, step);
    if (copied > 0) WriteChunk(destination, write_at, buffer.data(), copied, block_size, step);
    read_at += copied;
    write_at += copied;
    StepBlocks(step, copied, block_size);
    if (copied == 0) {
      if (step) step(0);
      break;
    }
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
