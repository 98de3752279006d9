// The directory entry of a rewriting command's input, the attribute guard
// around its replacement, and exact reads.
#include "rewrite/command_input.h"

#include <utility>

namespace zobrix {

InputEntry FindInputEntry(Machine& machine, const std::string& path) {
  const std::vector<DirEntry> entries = machine.FindFiles(path, attribute::AnyEntry);
  if (entries.empty()) return {};
  return InputEntry{entries.front().size, entries.front().attributes};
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

}  // namespace zobrix
