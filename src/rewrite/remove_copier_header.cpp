// The remove command: drops the first 512 bytes of a headered image through
// the work file, with the progress meter.
#include "rewrite/remove_copier_header.h"

#include <algorithm>
#include <string>

#include "cartridge/rom_classification.h"
#include "rewrite/command_input.h"
#include "rewrite/work_file.h"
#include "shell/command_frame.h"
#include "shell/help_pages.h"
#include "shell/program_end.h"
#include "shell/progress_meter.h"
#include "shell/progress_percent.h"
#include "shell/screen.h"
#include "text/text_helpers.h"

namespace zobrix {

namespace {

constexpr std::string_view WorkingLabel = "Removing Smart Card Header...";
constexpr std::string_view RefusalLabel = "No Smart Card Header Found";
constexpr std::string_view SuccessLabel = "Smart Card Header successfully removed";

constexpr int MeterColumn = 1;
constexpr int MeterRow = 9;

[[noreturn]] void RefuseUnheaderedFile(Session& session) {
  Machine& machine = session.machine;
  ShowScreenHead(machine, UsageScreenImage());
  machine.MoveCursor(1, 8);
  ShowProgressMeter(machine, MeterColumn, MeterRow, 0, RefusalLabel);
  machine.MoveCursor(1, 12);
  EndProgram(session);
}

void ShowWorkingScreen(Machine& machine, const std::string& label) {
  machine.ClearScreen();
  ShowScreenHead(machine, UsageScreenImage());
  CursorOff(machine);
  machine.MoveCursor(1, 8);
  // 1 over 1000: the meter starts at 0 percent.
  ShowProgressMeter(machine, MeterColumn, MeterRow, ProgressPercent(1, 1000), label);
}

}  // namespace

bool IsHeaderedFileSize(std::uint32_t size) {
  return std::find(HeaderedFileSizes.begin(), HeaderedFileSizes.end(), size) !=
         HeaderedFileSizes.end();
}

void RemoveCopierHeader(Session& session) {
  Machine& machine = session.machine;
  const std::string path = session.Argument(2);
  if (path.empty() || IsHelpSwitch(path)) ShowHelpPage(session, HelpPage::RemoveHeader);
  // One open for the whole run, locked until the commit: the size that
  // decides is the size of the file that pass 1 copies.
  std::optional<CommandInput> input = OpenCommandInput(machine, path, LockWait::Wait);
  if (!input) ShowFileNotFound(session, path);
  ResetDisplay(session);

  const std::uint32_t size = InputSize32(*input);
  if (!IsHeaderedFileSize(size)) RefuseUnheaderedFile(session);

  const std::string label = std::string(WorkingLabel) + UpperCase(BaseName(path));
  ShowWorkingScreen(machine, label);

  const std::uint64_t total = 2 * std::uint64_t{size};
  std::uint64_t done = 1;
  const CopyStep step = [&](std::uint32_t copied) {
    done += copied;
    ShowProgressMeter(machine, MeterColumn, MeterRow, ProgressPercent(done, total), label);
  };

  File work = CreateWorkFile(session);
  // The input's attributes change only at the commit, which gives the new
  // image the exact permission bits of the old one.
  input->file.Seek(CopierHeaderSize);
  CopyInBlocks(input->file, work, MeterBlockSize, step);

  ReplaceInput(session, *input, work, ReadOnlyDestination::Replace, MeterBlockSize, step);

  ShowProgressMeter(machine, MeterColumn, MeterRow, 100, SuccessLabel);
  machine.MoveCursor(1, 12);
}

}  // namespace zobrix
