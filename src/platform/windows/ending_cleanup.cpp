// The slots of the files an ending run removes.
#include "platform/windows/ending_cleanup.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>

namespace zobrix::windows {

namespace {

// Long enough for any path the wide file functions take with the long-path
// prefix.
constexpr std::size_t SlotCharacters = 32768;

struct Slot {
  // The path is written only while no handler may read it: held is false
  // while it changes, and true once the path ends in its zero.
  std::atomic<bool> held{false};
  std::array<wchar_t, SlotCharacters> path{};
};

std::array<Slot, 2>& EndingSlots() {
  // Storage of its own for the whole process: the handler may come at any
  // moment, even while the program ends.
  static auto* slots = new std::array<Slot, 2>;
  return *slots;
}

Slot& SlotOf(RemoveOnEnding which) {
  return EndingSlots()[static_cast<int>(which)];
}

}  // namespace

bool NoteRemoveOnEnding(RemoveOnEnding which, std::wstring_view host_path) {
  Slot& slot = SlotOf(which);
  slot.held.store(false);
  if (host_path.size() >= SlotCharacters) return false;
  std::copy(host_path.begin(), host_path.end(), slot.path.begin());
  slot.path[host_path.size()] = L'\0';
  slot.held.store(true);
  return true;
}

void ForgetRemoveOnEnding(RemoveOnEnding which) {
  SlotOf(which).held.store(false);
}

void RemoveNotedFiles() {
  for (Slot& slot : EndingSlots()) {
    if (!slot.held.exchange(false)) continue;
    const DWORD attributes = GetFileAttributesW(slot.path.data());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      SetFileAttributesW(slot.path.data(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    DeleteFileW(slot.path.data());
  }
}

}  // namespace zobrix::windows
