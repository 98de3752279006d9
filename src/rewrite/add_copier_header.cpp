// The add command: writes a copier header and the unchanged image into the
// work file, then commits it over the input, with the progress meter.
#include "rewrite/add_copier_header.h"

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

constexpr std::string_view WorkingLabel = "Adding Smart Card Header...";
constexpr std::string_view RefusalLabel = "Smart Card Header already exists";
constexpr std::string_view SuccessLabel = "Smart Card Header added successfully";

constexpr int MeterColumn = 1;
constexpr int MeterRow = 9;

// Images from this size on (and below the next step) get this value.
struct SizeStep {
  std::uint32_t from_size;
  std::uint8_t blocks;
};
constexpr std::array<SizeStep, 6> SizeIn8KBlockSteps = {{
    {1048576, 0x00},
    {524288, 0x40},
    {262144, 0x20},
    {131072, 0x10},
    {65536, 0x08},
    {0, 0x04},
}};

[[noreturn]] void RefuseNonPlainFile(Session& session) {
  Machine& machine = session.machine;
  ShowScreenHead(machine, HelpFrameImage());
  machine.MoveCursor(1, 8);
  ShowProgressMeter(machine, MeterColumn, MeterRow, 0, RefusalLabel);
  machine.MoveCursor(1, 12);
  EndProgram(session);
}

}  // namespace

std::uint8_t SizeIn8KBlocks(std::uint32_t image_size) {
  for (const SizeStep& size_step : SizeIn8KBlockSteps) {
    if (image_size >= size_step.from_size) return size_step.blocks;
  }
  return 0x04;
}

CopierHeader BuildCopierHeader(std::uint32_t image_size) {
  CopierHeader header{};
  header[0] = SizeIn8KBlocks(image_size);
  return header;
}

void AddCopierHeader(Session& session) {
  Machine& machine = session.machine;
  const std::string path = session.Argument(2);
  if (path.empty() || IsHelpSwitch(path)) ShowHelpPage(session, HelpPage::AddHeader);
  std::optional<CommandInput> input = OpenCommandInput(machine, path, LockWait::Wait);
  if (!input) ShowFileNotFound(session, path);
  ResetDisplay(session);

  if (ClassifyInput(*input) != RomKind::Plain) RefuseNonPlainFile(session);

  machine.ClearScreen();
  ShowScreenHead(machine, HelpFrameImage());
  machine.MoveCursor(1, 8);

  const std::uint32_t size = InputSize32(*input);
  const std::string label = std::string(WorkingLabel) + UpperCase(BaseName(path));
  std::uint64_t done = 0;
  const std::uint64_t total = 2 * std::uint64_t{size};
  ShowProgressMeter(machine, MeterColumn, MeterRow, 0, label);
  const CopyStep step = [&](std::uint32_t copied) {
    done += copied;
    ShowProgressMeter(machine, MeterColumn, MeterRow, ProgressPercent(done, total), label);
  };

  File work = CreateWorkFile(session);
  // The header itself does not count towards the progress of pass 1.
  const CopierHeader header = BuildCopierHeader(size);
  work.Write(header.data(), static_cast<std::uint32_t>(header.size()));
  input->file.Seek(0);
  CopyInBlocks(input->file, work, MeterBlockSize, step);

  ReplaceInput(session, *input, work, ReadOnlyDestination::Replace, MeterBlockSize, step);

  ShowProgressMeter(machine, MeterColumn, MeterRow, 100, SuccessLabel);
  machine.MoveCursor(1, 12);
}

}  // namespace zobrix
