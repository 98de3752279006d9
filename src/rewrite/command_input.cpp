// The directory entry of a rewriting command's input, the attribute guard
// around its replacement, exact reads and the wrong-size screen.
#include "rewrite/command_input.h"

#include <utility>

#include "shell/entry.h"
#include "shell/screen.h"

namespace zobrix {

InputEntry FindInputEntry(Machine& machine, const std::string& path) {
  // The search for one file: its name is taken literally, so a sibling
  // that a '*' or '?' in it would match never lends its size.
  if (const std::optional<DirEntry> entry = machine.FindEntry(path, attribute::AnyEntry)) {
    return InputEntry{entry->size, entry->attributes};
  }
  // Restoring no attributes would make a read-only file writable.
  return InputEntry{0, machine.GetAttributes(path).value_or(Attributes{})};
}

ClearedAttributes::ClearedAttributes(Machine& machine, std::string path, Attributes saved)
    : machine_(machine), path_(std::move(path)), saved_(saved) {
  // Quiet: a failure shows itself when the replacement is created.
  machine_.SetAttributes(path_, Attributes{});
}

ClearedAttributes::~ClearedAttributes() {
  if (!committed_) machine_.SetAttributes(path_, saved_);
}

std::vector<std::uint8_t> ReadExactly(File& file, std::uint32_t count) {
  std::vector<std::uint8_t> bytes(count);
  if (file.Read(bytes.data(), count) != count) {
    throw IoError(DosError::DiskReadError, file.path(), "unexpected end of file");
  }
  return bytes;
}

void RefuseIncorrectFileSize(Session& session) {
  Machine& machine = session.machine;
  ShowScreenImage(machine, HelpFrameImage());
  machine.MoveCursor(1, 9);
  machine.SetForeground(colour::LightGreen);
  machine.WriteLine("ERROR: Incorrect file size!");
  machine.SetForeground(colour::LightGrey);
  EndProgram(session);
}

}  // namespace zobrix
