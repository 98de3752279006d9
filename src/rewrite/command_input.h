// What the rewriting commands share about their files: the input opened
// once (and locked when the command changes it), the output file a command
// writes instead, the classification through the open input, and the
// screen for a file that is no ROM image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cartridge/rom_classification.h"
#include "platform/files/file.h"
#include "platform/files/file_types.h"
#include "platform/machine.h"
#include "shell/session.h"

namespace zobrix {

// The input of a command: every look at it, pass 1 included, reads through
// this one open file.
struct CommandInput {
  std::string path;
  File file;
  Attributes attributes;  // as the run found them
  std::uint64_t size = 0;
};

// Opens the input once, with its lock when the command changes it (a
// given wait), else without; nothing when the file-not-found screen is due.
std::optional<CommandInput> OpenCommandInput(Machine& machine, const std::string& path,
                                             std::optional<LockWait> lock);

// The input's size as the 32-bit size of the file services; larger files
// get the largest size, which no command takes for an image.
std::uint32_t InputSize32(const CommandInput& input);

// Classifies the open input (the listing file's name is never an image).
RomKind ClassifyInput(CommandInput& input);

// The output file a command writes instead of its input, as the run found
// it: an existing file is locked until the commit.
struct CommandOutput {
  std::string path;
  std::optional<File> file;
  // Its stamp; an unknown stamp: there was no file. Nothing: not checked.
  std::optional<FileStamp> expected;
  bool is_input = false;  // another name of the input's own file
};

// The directory entry that path names (no wildcards), if any.
std::optional<DirEntry> FindEntry(Machine& machine, const std::string& path);

// Where a command's result goes: the output file when output_path names
// one, else the input itself, as the run found it.
CommandOutput OpenCommandTarget(Machine& machine, const std::string& output_path,
                                const CommandInput& input);

// Classifies the input of a command that takes any image; for one that the
// classification rejects, "ERROR: Incorrect file size!" over the help
// frame ends the program.
RomKind ClassifyImageInput(Session& session, CommandInput& input);

}  // namespace zobrix
