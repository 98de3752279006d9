// Files that an ending run removes on its way out when it is stopped from
// outside (Ctrl+C, Ctrl+Break, the console closed): the run's own work file
// and the temporary file of a replacement in progress.
#pragma once

#include <string_view>

namespace zobrix::windows {

// A slot holds one host path, copied into storage of its own so that the
// console's control handler, which runs on a thread of its own, needs no
// heap and no lock; noting a path again replaces the slot's old one.
enum class RemoveOnEnding : int { WorkFile = 0, ReplacementFile = 1 };

// False when the path is too long to keep (then nothing is noted).
bool NoteRemoveOnEnding(RemoveOnEnding slot, std::wstring_view host_path);
void ForgetRemoveOnEnding(RemoveOnEnding slot);

// Deletes the file of every slot that holds one and empties the slots
// (read-only files too). For the control handler; safe to call twice.
void RemoveNotedFiles();

}  // namespace zobrix::windows
