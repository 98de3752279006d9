// The count of keys in a row that changed nothing, which ends a wait on
// input that nobody types and that may never end.
#pragma once

#include <cstddef>

namespace zobrix {

// A pipe or a file can deliver keys for ever (/dev/zero: NUL keys without
// end) with nobody there to press Esc. A wait that has had this many keys
// in a row that changed nothing takes the input as ended.
constexpr std::size_t IdleKeyLimit = 4096;

// Counts the keys in a row that changed nothing, where the keys come from
// no terminal; a key that changes something starts the count again, so a
// long script that edits is never cut short.
class IdleKeyCount {
 public:
  explicit IdleKeyCount(bool from_terminal) : counts_(!from_terminal) {}
  // Notes one key handled; true once IdleKeyLimit keys in a row have
  // changed nothing.
  bool NoteKey(bool changed_something) {
    in_a_row_ = changed_something ? 0 : in_a_row_ + 1;
    return counts_ && in_a_row_ >= IdleKeyLimit;
  }

 private:
  bool counts_;
  std::size_t in_a_row_ = 0;
};

}  // namespace zobrix
