// The IPS command: checks the whole patch, builds the patched image in the
// work file while the meter runs, and commits it to the output or the ROM.
#include "rewrite/apply_ips_patch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

// The checked patch and its bytes, read whole: the records point into them.
struct CheckedPatch {
  std::vector<std::uint8_t> bytes;
  IpsPatch patch;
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
  const std::optional<DirEntry> entry = FindEntry(machine, path);
  return entry ? entry->name : BaseName(path);
}

[[noreturn]] void RefusePatch(Session& session, const std::string& name, std::string_view why) {
  Machine& machine = session.machine;
  machine.ClearScreen();
  ShowScreenHead(machine, UsageScreenImage());
  machine.SetColours(colour::LightGreen, colour::Black);
  machine.MoveCursor(1, MessageRow);
  machine.WriteGlyphs("ERROR: " + name + std::string(why));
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

// Reads bytes from the patch's position on up to its size.
void ReadPatchUpTo(File& patch_file, const std::string& patch_path,
                   std::vector<std::uint8_t>& bytes, std::uint32_t size) {
  const auto start = static_cast<std::uint32_t>(bytes.size());
  bytes.resize(size);
  if (patch_file.Read(bytes.data() + start, size - start) != size - start) {
    ReportFileChanged(patch_path);
  }
}

// Reads the whole patch and checks it; refuses it unless it is sound. A
// file that is no patch at all (a ROM named in its place, say) is refused
// by its first bytes, without being read whole.
CheckedPatch ReadCheckedPatch(Session& session, File& patch_file, const std::string& patch_path,
                              const std::string& patch_name) {
  CheckedPatch checked;
  const std::uint32_t size = patch_file.Size();
  patch_file.Seek(0);
  ReadPatchUpTo(patch_file, patch_path, checked.bytes, std::min(size, IpsSignatureSize));
  if (IsSignatureProblem(CheckIpsPatch(checked.bytes).problem)) {
    RefusePatch(session, patch_name, NotIpsPatchText);
  }
  ReadPatchUpTo(patch_file, patch_path, checked.bytes, size);
  IpsCheck check = CheckIpsPatch(checked.bytes);
  // A truncation size that cuts into the cartridge header can only destroy
  // the image: what is left of it is no ROM image at all. Only plain images
  // are patched, so the header ends at 0150h.
  const std::optional<std::uint32_t>& truncation = check.patch.truncation;
  if (!check.ok() || (truncation && *truncation < rom_offset::HeaderEnd)) {
    RefusePatch(session, patch_name, DamagedPatchText);
  }
  checked.patch = std::move(check.patch);
  return checked;
}

void ShowWorkingScreen(Machine& machine, const std::string& record_label) {
  machine.ClearScreen();
  ShowScreenHead(machine, UsageScreenImage());
  CursorOff(machine);
  machine.MoveCursor(1, MeterRow);
  ShowProgressMeter(machine, MeterColumn, MeterRow, ProgressPercent(1, 1000), record_label);
  machine.WriteLine();
}

// The ROM's bytes from where the reader stands up to end, in meter blocks
// through the buffer, each block's step once it is in the file. A ROM that
// ends before them has changed during the run.
void CopyRomUpTo(WindowedReader& rom, const std::string& rom_path, GatheredWriter& out,
                 std::uint32_t end, std::span<std::uint8_t> buffer, const CopyStep& step = {}) {
  while (rom.Position() < end) {
    const auto want =
        static_cast<std::uint32_t>(std::min<std::size_t>(end - rom.Position(), buffer.size()));
    const std::uint32_t got = rom.Read(buffer.data(), want);
    if (got == 0) ReportFileChanged(rom_path);
    out.Write(buffer.data(), got);
    if (step) out.AfterWritten([&step, got] { step(got); });
  }
}

// Writes count copies of one byte (a run record, or the zero gap).
void WriteFill(GatheredWriter& out, std::uint8_t fill, std::uint32_t count,
               std::span<std::uint8_t> buffer) {
  std::fill(buffer.begin(), buffer.end(), fill);
  while (count > 0) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, buffer.size()));
    out.Write(buffer.data(), n);
    count -= n;
  }
}

// The image up to the end of the last record, the meter at each record's
// patch position once its bytes are in the file. Returns the ROM offset
// where the rest of the image follows.
std::uint32_t WriteRecords(const CheckedPatch& checked, std::uint32_t output_size,
                           WindowedReader& rom, const std::string& rom_path, GatheredWriter& out,
                           std::span<std::uint8_t> buffer, PatchProgress& progress,
                           const std::string& record_label) {
  const auto take = [&](const IpsStretch& stretch) {
    switch (stretch.kind) {
      case IpsStretchKind::Rom:
        rom.Seek(stretch.rom_offset);
        CopyRomUpTo(rom, rom_path, out, stretch.rom_offset + stretch.length, buffer);
        break;
      case IpsStretchKind::Bytes:
        out.Write(stretch.bytes.data(), stretch.length);
        break;
      case IpsStretchKind::Fill:
        WriteFill(out, stretch.fill, stretch.length, buffer);
        break;
    }
  };
  return TakeIpsRecords(checked.patch, checked.bytes, rom.Size(), output_size, take,
                        [&](std::uint32_t patch_position) {
                          out.AfterWritten([&progress, &record_label, patch_position] {
                            progress.done = patch_position;
                            progress.Show(record_label);
                          });
                        });
}

// Pass 1: the patched image into the work file.
void WritePatchedImage(const CheckedPatch& checked, File& patch_file, const std::string& patch_path,
                       File& rom_file, File& work, PatchProgress& progress,
                       const std::string& record_label, const CopyStep& copy_step) {
  WindowedReader rom(rom_file);
  GatheredWriter writer(work);
  const std::uint32_t rom_size = rom.Size();
  const std::uint32_t output_size = checked.patch.OutputSize(rom_size);
  std::vector<std::uint8_t> buffer(MeterBlockSize);

  try {
    rom.Seek(WriteRecords(checked, output_size, rom, rom_file.path(), writer, buffer, progress,
                          record_label));
    // The patch was read whole at the start: one changed since it was
    // opened may have been read partly before and partly after the change.
    if (patch_file.ChangedSinceOpen()) ReportFileChanged(patch_path);
    patch_file.Close();
    if (output_size < rom_size) {
      // A truncation that cuts into the ROM: the copy stops at the new end.
      CopyRomUpTo(rom, rom_file.path(), writer, output_size, buffer, copy_step);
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
    CopyInBlocks(progress.machine.copy_buffers(), rom_file, work, MeterBlockSize, copy_step);
  }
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
  const CheckedPatch patch = ReadCheckedPatch(session, patch_file, patch_path, patch_name);

  // Patched in place, the ROM is locked from this one open to the commit;
  // with an output file the output is.
  const std::string rom_name = ReportedName(machine, rom_path);
  std::optional<CommandInput> rom = OpenCommandInput(
      machine, rom_path, output_path.empty() ? std::optional(LockWait::Wait) : std::nullopt);
  if (!rom) ShowFileNotFound(session, rom_path);
  // Only a plain image: behind a copier header the offsets would be wrong.
  if (ClassifyInput(*rom) != RomKind::Plain) RefuseRom(session, rom_name);

  const std::string record_label = std::string(RecordLabel) + rom_name;
  ShowWorkingScreen(machine, record_label);

  const CommandOutput target = OpenCommandTarget(machine, output_path, *rom);
  File& rom_file = rom->file;
  rom_file.Seek(0);
  File work = CreateWorkFile(session);

  PatchProgress progress{machine, 1,
                         2 * static_cast<std::uint64_t>(rom_file.Size()) + patch_file.Size() - 8};
  const CopyStep copy_step = [&progress](std::uint32_t copied) {
    progress.done += copied;
    progress.Show(CopyLabel);
  };

  WritePatchedImage(patch, patch_file, patch_path, rom_file, work, progress, record_label,
                    copy_step);

  // Pass 2 into the output file, or over the ROM without one. The target's
  // attributes are cleared at the commit, not before, so that a run cut
  // short leaves a read-only target read-only.
  const bool target_exists = target.expected && target.expected->known();
  WriteToTarget(session, target.path, work,
                target_exists ? std::optional(Attributes{}) : std::nullopt,
                ReadOnlyDestination::Replace, CommitCheck{target.expected, {&rom_file}},
                MeterBlockSize, copy_step);
  rom_file.Close();

  ShowProgressMeter(machine, MeterColumn, MeterRow, 100, SuccessLabel);
  machine.WriteLine();
  machine.WriteLine();
}

}  // namespace zobrix
