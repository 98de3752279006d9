/*
 * Builds the new image in a work file first, and only then puts it over the input. The caller
 * decides between refusal and change; a refusal ends the program, so control never comes back from
 * it. In a change, one running count feeds the meter through both the copy and the commit.
 */
#include "rewrite/header_change.h"

#include <string>

#include "rewrite/work_file.h"
#include "shell/program_end.h"
#include "shell/progress_meter.h"
#include "shell/screen.h"
#include "text/text_helpers.h"

namespace zobrix {

namespace {

constexpr int MeterColumn = 1;
constexpr int MeterRow = 9;
constexpr int EndRow = 12;

}  // namespace

void RefuseHeaderChange(Session& session, const ScreenImage& head, std::string_view label) {
  Machine& machine = session.machine;
  ShowScreenHead(machine, head);
  machine.MoveCursor(1, 8);
  ShowProgressMeter(machine, MeterColumn, MeterRow, 0, label);
  machine.MoveCursor(1, EndRow);
  EndProgram(session);
}

void ChangeCopierHeader(Session& session, CommandInput& input, const HeaderChange& change) {
  Machine& machine = session.machine;
  machine.ClearScreen();
  ShowScreenHead(machine, change.head);
  if (change.hides_cursor) CursorOff(machine);
  machine.MoveCursor(1, 8);

  const std::string label = std::string(change.working_label) + UpperCase(BaseName(input.path));
  // Widened before doubling, so a size of 2 GB or more does not wrap in 32 bits.
  const std::uint64_t total = 2 * std::uint64_t{InputSize32(input)};
  std::uint64_t done = change.counted_at_start;
  const CopyStep step = [&](std::uint32_t copied) {
    done += copied;
    ShowProgressMeter(machine, MeterColumn, MeterRow, ProgressPercent(done, total), label);
  };
  // Draws the meter before the first block without advancing the count.
  step(0);

  File work = CreateWorkFile(session);
  // The header itself does not count towards the progress of pass 1.
  if (!change.header.empty()) {
    work.Write(change.header.data(), static_cast<std::uint32_t>(change.header.size()));
  }
  // The input's attributes change only at the commit, which gives the new
  // image the exact permission bits of the old one.
  input.file.Seek(change.image_start);
  CopyInBlocks(machine.copy_buffers(), input.file, work, MeterBlockSize, step);
  ReplaceInput(session, input, work, ReadOnlyDestination::Replace, MeterBlockSize, step);

  // The count can stop short of the total: 33280 bytes less 512 gives 1 + 2 * 32768 = 65537 of
  // 66560, so 100 is drawn explicitly.
  ShowProgressMeter(machine, MeterColumn, MeterRow, 100, change.success_label);
  machine.MoveCursor(1, EndRow);
}

}  // namespace zobrix
