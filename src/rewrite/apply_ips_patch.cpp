// The IPS command: checks the whole patch, builds the patched image in the
// work file while the meter runs, and commits it to the output or the ROM.
#include "rewrite/apply_ips_patch.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cartridge/rom_classification.h"
#include "platform/files/block_reader.h"
#include "platform/files/exact_read.h"
#include "platform/files/gathered_writer.h"
#include "rewrite/command_input.h"
#include "rewrite/ips_patch.h"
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

constexpr std::string_view RecordLabel = "Patching GameBoy ROM: ";
constexpr std::string_view CopyLabel = "Patching Gameboy ROM";
constexpr std::string_view SuccessLabel = "Gameboy ROM sucessfully patched";

constexpr std::string_view NotIpsPatchText = " is not an IPS Patch file!";
constexpr std::string_view DamagedPatchText = " is a damaged IPS Patch file!";
constexpr std::string_view NotGameboyRomText = " is not a Gameboy ROM!";

constexpr int MeterColumn = 1;
constexpr int MeterRow = 9;
constexpr int MessageRow = 9;

// A file as a stream for the IPS code, which reads a few bytes at a time
// and moves between records: served from a read-ahead window.
class FileByteSource : public IpsByteSource {
 public:
  explicit FileByteSource(File& file) : reader_(file) {}
  std::uint32_t Size() override { return reader_.Size(); }
  std::uint32_t Position() override { return reader_.Position(); }
  void Seek(std::uint32_t position) override { reader_.Seek(position); }
  std::uint32_t Read(void* buffer, std::uint32_t count) override {
    return reader_.Read(buffer, count);
  }
  // Puts the file where the stream stands, for a copy that reads the file
  // itself.
  void SyncFilePosition() { reader_.SyncFilePosition(); }

 private:
  WindowedReader reader_;
};

// The work file as the IPS code's sink, written in large pieces: records
// are often a few bytes long.
class WorkFileSink : public IpsByteSink {
 public:
  explicit WorkFileSink(GatheredWriter& writer) : writer_(writer) {}
  void Write(const void* data, std::uint32_t count) override { writer_.Write(data, count); }

 private:
  GatheredWriter& writer_;
};

// The meter's counters, in 64 bits: twice the size of a large image and
// the patch's size need more than 32.
struct PatchProgress {
  Machine& machine;
  std::uint64_t done = 1;
  std::uint64_t total = 1;

  void Show(std::string_view label) const {
    ShowProgressMeter(machine, MeterColumn, MeterRow, ProgressPercent(done, total), label);
  }
};

// The name as the directory search reports it (no drive, no directory).
std::string ReportedName(Machine& machine, const std::string& path) {
  const std::optional<DirEntry> entry =
      machine.SearchDirectory(path, attribute::AnyEntry, NameMatch::Literal).FirstEntry();
  return entry ? entry->name : BaseName(path);
}

[[noreturn]] void RefusePatch(Session& session, const std::string& name, std::string_view why) {
  Machine& machine = session.machine;
  machine.ClearScreen();
  ShowScreenHead(machine, UsageScreenImage());
  machine.SetColours(colour::LightGreen, colour::Black);
  machine.MoveCursor(1, MessageRow);
  WriteGlyphs(machine, "ERROR: " + name + std::string(why));
  machine.WriteLine();
  machine.MoveCursor(1, MessageRow + 1);
  EndProgram(session);
}

[[noreturn]] void RefuseRom(Session& session, const std::string& name) {
  Machine& machine = session.machine;
  machine.ClearScreen();
  ShowScreenHead(machine, UsageScreenImage());
  WriteAt(machine, 1, MessageRow, "ERROR: " + name + std::string(NotGameboyRomText),
          colour::LightGreen, colour::Black);
  machine.MoveCursor(1, MessageRow + 2);
  EndProgram(session);
}

// A truncation size that cuts into the cartridge header can only destroy
// the image: what is left of it is no ROM image at all. Only plain images
// are patched, so the header ends at 0150h.
bool CutsIntoTheHeader(const IpsPatch& patch) {
  return patch.truncation && *patch.truncation < rom_offset::HeaderEnd;
}

// Reads and checks the whole patch; refuses it unless it is sound.
IpsPatch ReadCheckedPatch(Session& session, File& patch_file, const std::string& patch_path,
                          const std::string& patch_name) {
  FileByteSource patch(patch_file);
  IpsCheck check;
  try {
    check = CheckIpsPatch(patch);
  } catch (const IpsSourceEnded&) {
    ReportFileChanged(patch_path);
  }
  if (IsSignatureProblem(check.problem)) RefusePatch(session, patch_name, NotIpsPatchText);
  if (!check.ok() || CutsIntoTheHeader(check.patch)) {
    RefusePatch(session, patch_name, DamagedPatchText);
  }
  return std::move(check.patch);
}

void ShowWorkingScreen(Machine& machine, const std::string& record_label) {
  machine.ClearScreen();
  ShowScreenHead(machine, UsageScreenImage());
  CursorOff(machine);
  machine.MoveCursor(1, MeterRow);
  ShowProgressMeter(machine, MeterColumn, MeterRow, ProgressPercent(1, 1000), record_label);
  machine.WriteLine();
}

// Pass 1: the patched image into the work file.
void WritePatchedImage(const IpsPatch& patch, File& patch_file, const std::string& patch_path,
                       File& rom_file, File& work, PatchProgress& progress,
                       const std::string& record_label, const CopyStep& copy_step) {
  FileByteSource patch_source(patch_file);
  FileByteSource rom(rom_file);
  GatheredWriter writer(work);
  WorkFileSink out(writer);
  const std::uint32_t rom_size = rom.Size();
  const std::uint32_t output_size = patch.OutputSize(rom_size);
  std::vector<std::uint8_t> buffer(MeterBlockSize);

  try {
    try {
      WriteIpsRecords(patch, output_size, rom, patch_source, out, buffer,
                      [&](std::uint32_t patch_position) {
                        writer.AfterWritten([&progress, &record_label, patch_position] {
                          progress.done = patch_position;
                          progress.Show(record_label);
                        });
                      });
    } catch (const IpsSourceEnded&) {
      ReportFileChanged(patch_path);
    }
    // The records were read twice (checked, then applied): from the same
    // patch only if it is unchanged.
    if (patch_file.ChangedSinceOpen()) ReportFileChanged(patch_path);
    patch_file.Close();
    if (output_size < rom_size) {
      // A truncation that cuts into the ROM: the copy stops at the new end.
      CopyRomUpTo(rom, out, output_size, buffer, [&](std::uint32_t copied) {
        writer.AfterWritten([&copy_step, copied] { copy_step(copied); });
      });
    }
  } catch (const IoError&) {
    // A read failed after bytes that are still gathered: record by record
    // they would have been written before it, and a write error among them
    // would have come first.
    writer.Flush();
    throw;
  }
  writer.Flush();

  if (output_size >= rom_size) {
    rom.SyncFilePosition();
    CopyInBlocks(rom_file, work, MeterBlockSize, copy_step);
  }
}

// Pass 2 into the output file, or over the ROM without one. The target's
// attributes are cleared at the commit, not before, so that a run cut
// short leaves a read-only target read-only.
void CommitPatchedImage(Session& session, File& rom_file,
                        const std::optional<CommandOutput>& output, File& work,
                        const CopyStep& copy_step) {
  const std::optional<FileStamp> expected =
      output ? output->expected : std::optional(rom_file.StampAtOpen());
  const bool target_exists = expected && expected->known();
  WriteToTarget(session, output ? output->path : rom_file.path(), work,
                target_exists ? std::optional(Attributes{}) : std::nullopt,
                ReadOnlyDestination::Replace, CommitCheck{expected, {&rom_file}}, MeterBlockSize,
                copy_step);
}

}  // namespace

void ApplyIpsPatch(Session& session) {
  Machine& machine = session.machine;
  const std::string patch_path = session.Argument(2);
  const std::string rom_path = session.Argument(3);
  const std::string output_path = session.Argument(4);
  CommandInput patch_input =
      StartCommand(session, AsksForHelp(patch_path) || AsksForHelp(rom_path), HelpPage::IpsPatch,
                   patch_path, [&] {
                     // Every name first: nothing is read before all of them are usable.
                     RefuseReservedNames(machine, {patch_path, rom_path, output_path});
                     return OpenCommandInput(machine, patch_path, std::nullopt);
                   });
  const std::string patch_name = ReportedName(machine, patch_path);
  File& patch_file = patch_input.file;

  // The whole patch is checked before the ROM is looked at or anything is
  // written.
  const IpsPatch patch = ReadCheckedPatch(session, patch_file, patch_path, patch_name);

  // Patched in place, the ROM is locked from this one open to the commit;
  // with an output file the output is.
  const bool in_place = output_path.empty();
  const std::string rom_name = ReportedName(machine, rom_path);
  std::optional<CommandInput> rom =
      OpenCommandInput(machine, rom_path, in_place ? std::optional(LockWait::Wait) : std::nullopt);
  if (!rom) ShowFileNotFound(session, rom_path);
  // Only a plain image: behind a copier header the offsets would be wrong.
  if (ClassifyInput(*rom) != RomKind::Plain) RefuseRom(session, rom_name);

  const std::string record_label = std::string(RecordLabel) + rom_name;
  ShowWorkingScreen(machine, record_label);

  std::optional<CommandOutput> output;
  if (!in_place) output = OpenCommandOutput(machine, output_path, *rom);
  File& rom_file = rom->file;
  rom_file.Seek(0);
  File work = CreateWorkFile(session);

  PatchProgress progress{machine};
  progress.total = 2 * static_cast<std::uint64_t>(rom_file.Size()) + patch_file.Size() - 8;
  progress.done = 1;
  const CopyStep copy_step = [&progress](std::uint32_t copied) {
    progress.done += copied;
    progress.Show(CopyLabel);
  };

  WritePatchedImage(patch, patch_file, patch_path, rom_file, work, progress, record_label,
                    copy_step);

  CommitPatchedImage(session, rom_file, output, work, copy_step);
  rom_file.Close();

  ShowProgressMeter(machine, MeterColumn, MeterRow, 100, SuccessLabel);
  machine.WriteLine();
  machine.WriteLine();
}

}  // namespace zobrix
