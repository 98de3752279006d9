// The IPS command: checks the whole patch, builds the patched image in the
// work file while the meter runs, and commits it to the output or the ROM.
#include "rewrite/apply_ips_patch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cartridge/rom_classification.h"
#include "platform/gathered_writer.h"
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

// How much the patch and ROM streams read ahead.
constexpr std::uint32_t StreamBufferSize = 8 * 1024;

// A file of the DOS-like services as a stream for the IPS code. The IPS
// code reads a few bytes at a time and moves between records, so the
// stream reads the file ahead into a window and serves those reads from it
// instead of asking the system for each one; it reads the same bytes.
class FileByteSource : public IpsByteSource {
 public:
  explicit FileByteSource(File& file) : file_(file), position_(file.Position()) {}
  std::uint32_t Size() override { return file_.Size(); }
  std::uint32_t Position() override { return position_; }
  void Seek(std::uint32_t position) override { position_ = position; }
  // Up to count bytes; fewer only at the end of the file, as File::Read.
  std::uint32_t Read(void* buffer, std::uint32_t count) override {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
      if (direct_) return done + ReadDirectly(bytes + done, count - done);
      if (!InWindow() && !FillWindow()) break;
      const std::uint32_t offset = position_ - window_start_;
      const std::uint32_t n = std::min(count - done, window_size_ - offset);
      std::memcpy(bytes + done, window_.data() + offset, n);
      done += n;
      position_ += n;
    }
    return done;
  }
  // Puts the file where the stream stands, for a copy that reads the file
  // itself.
  void SyncFilePosition() { file_.Seek(position_); }

 private:
  bool InWindow() const {
    return position_ >= window_start_ && position_ - window_start_ < window_size_;
  }
  // A read error while reading ahead may lie beyond the bytes asked for:
  // from then on every read asks the file for exactly its bytes, so that an
  // error ends the command where a read of just those bytes would.
  bool FillWindow() {
    window_.resize(StreamBufferSize);
    window_start_ = position_;
    window_size_ = 0;
    try {
      file_.Seek(position_);
      window_size_ = file_.Read(window_.data(), StreamBufferSize);
    } catch (const IoError&) {
      direct_ = true;
      return true;
    }
    return window_size_ > 0;
  }
  std::uint32_t ReadDirectly(std::uint8_t* bytes, std::uint32_t count) {
    file_.Seek(position_);
    const std::uint32_t got = file_.Read(bytes, count);
    position_ += got;
    return got;
  }

  File& file_;
  std::vector<std::uint8_t> window_;
  std::uint32_t window_start_ = 0;
  std::uint32_t window_size_ = 0;
  std::uint32_t position_;
  bool direct_ = false;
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

// The meter's counters. They are kept in 64 bits because twice the size of
// a large file does not fit the 32-bit percentage function; both are halved
// until they fit, which keeps their ratio.
struct PatchProgress {
  Machine& machine;
  std::int64_t done = 1;
  std::int64_t total = 1;

  void Show(std::string_view label) const {
    std::int64_t shown_done = done;
    std::int64_t shown_total = total;
    constexpr std::int64_t Limit = std::numeric_limits<std::int32_t>::max();
    while (shown_done > Limit || shown_total > Limit) {
      shown_done /= 2;
      shown_total /= 2;
    }
    ShowProgressMeter(machine, MeterColumn, MeterRow,
                      ProgressPercent(static_cast<std::int32_t>(shown_done),
                                      static_cast<std::int32_t>(shown_total)),
                      label);
  }
};

bool NeedsHelp(const std::string& argument) {
  return argument.empty() || IsHelpSwitch(argument);
}

// The name as the directory search reports it (no drive, no directory).
std::string ReportedName(Machine& machine, const std::string& path) {
  const std::optional<DirEntry> entry =
      machine.SearchDirectory(path, attribute::AnyEntry, NameMatch::Literal).FirstEntry();
  return entry ? entry->name : BaseName(path);
}

// A file that changed while it was read is a disk read error, not a patch
// fault.
[[noreturn]] void ReportChangedFile(const std::string& path) {
  throw IoError(DosError::DiskReadError, path, FileChangedReason);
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

// Reads and checks the whole patch; refuses it unless it is sound.
IpsPatch ReadCheckedPatch(Session& session, File& patch_file, const std::string& patch_path,
                          const std::string& patch_name) {
  FileByteSource patch(patch_file);
  IpsCheck check;
  try {
    check = CheckIpsPatch(patch);
  } catch (const IpsSourceEnded&) {
    ReportChangedFile(patch_path);
  }
  if (IsSignatureProblem(check.problem)) RefusePatch(session, patch_name, NotIpsPatchText);
  if (!check.ok()) RefusePatch(session, patch_name, DamagedPatchText);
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
      ReportChangedFile(patch_path);
    }
    // The records were read twice (checked, then applied): from the same
    // patch only if it is unchanged.
    if (patch_file.ChangedSinceOpen()) ReportChangedFile(patch_path);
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
  if (NeedsHelp(patch_path) || NeedsHelp(rom_path)) ShowHelpPage(session, HelpPage::IpsPatch);

  const std::string patch_name = ReportedName(machine, patch_path);
  std::optional<CommandInput> patch_input = OpenCommandInput(machine, patch_path, std::nullopt);
  if (!patch_input) ShowFileNotFound(session, patch_path);
  ResetDisplay(session);
  File& patch_file = patch_input->file;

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
  progress.total = 2 * static_cast<std::int64_t>(rom_file.Size()) +
                   static_cast<std::int64_t>(patch_file.Size()) - 8;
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
