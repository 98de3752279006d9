// What the rewriting commands share about their input: its directory entry,
// the guard that gives it its attributes back when a command ends before its
// commit, exact reads of its header parts, and the screen for a file that is
// no ROM image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_types.h"
#include "platform/file.h"
#include "platform/machine.h"
#include "shell/session.h"

namespace zobrix {

// Size and attributes of the first directory entry that matches the path
// (every kind of entry); zero size and the file's own attributes when none
// matches.
struct InputEntry {
  std::uint32_t size = 0;
  Attributes attributes;
};

InputEntry FindInputEntry(Machine& machine, const std::string& path);

// Clears the input's attributes so that its replacement may take its place
// later, and puts the saved attributes back if the command ends (an error,
// a guard stop) before the commit has done so.
class ClearedAttributes {
 public:
  ClearedAttributes(Machine& machine, std::string path, Attributes saved);
  ~ClearedAttributes();
  ClearedAttributes(const ClearedAttributes&) = delete;
  ClearedAttributes& operator=(const ClearedAttributes&) = delete;

  // The commit has given the file its attributes; nothing left to undo.
  void MarkCommitted() { committed_ = true; }

 private:
  Machine& machine_;
  std::string path_;
  Attributes saved_;
  bool committed_ = false;
};

// Reads exactly count bytes; an image that ends early is a disk read error.
std::vector<std::uint8_t> ReadExactly(File& file, std::uint32_t count);

// "ERROR: Incorrect file size!" over the help frame, for an input that the
// classification rejects; ends the program.
[[noreturn]] void RefuseIncorrectFileSize(Session& session);

}  // namespace zobrix
