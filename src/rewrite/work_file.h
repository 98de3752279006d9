// The work file and the two ways of committing it: shared by every command
// that changes an image.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/files/copy_buffers.h"
#include "platform/files/file.h"
#include "rewrite/command_input.h"
#include "shell/session.h"

namespace zobrix {

// Block sizes: the commands with a progress meter copy in 4092-byte
// blocks, the checksum repair and the title rename in 2048-byte blocks.
constexpr std::uint32_t MeterBlockSize = 4092;
constexpr std::uint32_t PlainBlockSize = 2048;

// Called after each block with the number of bytes copied (0 after the
// final empty read).
using CopyStep = std::function<void(std::uint32_t copied)>;

// Clears the work file's attributes (quietly), guards it against the
// CD-ROM drive and creates it empty, for writing and reading: pass 2
// reads it back through the same descriptor, never by its name.
File CreateWorkFile(Session& session);
// Deletes the work file after the CD-ROM guard on its path.
void DeleteWorkFile(Session& session);

// Copies source to destination until a read yields 0 bytes, through
// buffers that outlive the copy (the machine's, which the run's next copy
// reuses); the step runs once for every block of block_size bytes (the
// last one may be shorter) and once more after the final empty read, as a
// block-by-block copy calls it. A short write ends the run with a disk
// write error before anything is committed.
void CopyInBlocks(CopyBuffers& buffers, File& source, File& destination, std::uint32_t block_size,
                  const CopyStep& step);

// Commit variant A: the finished work file replaces the input under the
// same name, with the attributes the run found it with, and the input is
// closed (which ends its lock). The commit happens only while the input is
// still the file the run started from; until then it is as it was.
void ReplaceInput(Session& session, CommandInput& input, File& work, ReadOnlyDestination read_only,
                  std::uint32_t block_size, const CopyStep& step);

// Commit variant B: the finished work file is written to target_path,
// replacing it in one step, once the check holds. final_attributes: the
// target's attributes after the commit (nothing: it keeps the permission
// bits of the file it replaces).
void WriteToTarget(Session& session, const std::string& target_path, File& work,
                   const std::optional<Attributes>& final_attributes, ReadOnlyDestination read_only,
                   const CommitCheck& check, std::uint32_t block_size, const CopyStep& step);

}  // namespace zobrix
