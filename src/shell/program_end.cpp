#include "shell/program_end.h"

#include <string>

#include "shell/screen.h"
#include "shell/work_file_path.h"

namespace zobrix {

void ResetDisplay(Session& session) {
  session.machine.SetTextMode3();
  session.machine.SetColours(colour::LightGrey, colour::Black);
}

void EndProgram(Session& session) {
  Machine& machine = session.machine;
  CursorOn(machine);
  const std::string work_file(WorkFilePath);
  machine.files().SetAttributes(work_file, Attributes{});
  if (machine.files().TryOpenRead(work_file).has_value()) machine.files().Delete(work_file);
  // Work files of runs that were cut short; a live run's file is kept.
  machine.files().DeleteAbandonedWorkFiles();
  throw ProgramEnd{0};
}

}  // namespace zobrix
