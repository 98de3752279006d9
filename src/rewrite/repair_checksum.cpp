// The checksum repair command: prints the stored and the computed global
// checksum and, when they differ, commits a copy with the computed value.
#include "rewrite/repair_checksum.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cartridge/checksums.h"
#include "cartridge/rom_classification.h"
#include "platform/files/block_reader.h"
#include "platform/files/exact_read.h"
#include "rewrite/command_input.h"
#include "rewrite/work_file.h"
#include "shell/command_frame.h"
#include "shell/help_pages.h"
#include "shell/image_read_faults.h"
#include "shell/program_end.h"
#include "shell/screen.h"
#include "text/hex_digits.h"
#include "text/text_helpers.h"

namespace zobrix {

namespace {

constexpr std::string_view CalculatingLabel = "Calculating CheckSum Code: ";
constexpr std::string_view StoredLabel = "Stored     CheckSum Code: $";
constexpr std::string_view CalculatedLabel = "Calculated CheckSum Code: $";
constexpr std::string_view CorrectMessage = "Checksum Correct!";
constexpr std::string_view RepairedMessage = "Checksum Correctted!";

// The progress report stands behind the label, over its trailing blank.
constexpr int PercentColumn = 27;

void ShowChecksumProgress(Machine& machine, std::uint32_t position, std::uint32_t size) {
  machine.MoveCursor(PercentColumn, machine.CursorRow() - 1);
  machine.Write(FormatPercent(position, size));
  machine.Write("%");
  machine.WriteLine();
}

void ShowChecksums(Machine& machine, std::uint16_t stored, std::uint16_t computed) {
  machine.MoveCursor(1, machine.CursorRow() - 1);
  machine.WriteLine(std::string(StoredLabel) + HexWord(stored) + "  ");
  machine.WriteLine(std::string(CalculatedLabel) + HexWord(computed) + "  ");
}

void ShowClosingMessage(Machine& machine, std::string_view message) {
  machine.WriteLine();
  machine.Write(message);
  machine.SetForeground(colour::LightGrey);
  machine.WriteLine();
}

// Pass 1: the image up to the header checksum unchanged, the computed value
// high byte first, then the rest of the image.
void WriteRepairedImage(CopyBuffers& buffers, File& input, File& work, RomKind kind,
                        std::uint16_t computed) {
  const std::uint32_t checksum_offset = rom_offset::GlobalChecksum + HeaderShift(kind);
  input.Seek(0);
  work.Write(ReadExactly(input, checksum_offset).data(), checksum_offset);
  ReadExactly(input, 2);  // the stored value, replaced below
  const std::uint8_t value[2] = {static_cast<std::uint8_t>(computed >> 8),
                                 static_cast<std::uint8_t>(computed & 0xFF)};
  work.Write(value, 2);
  CopyInBlocks(buffers, input, work, PlainBlockSize, {});
}

}  // namespace

std::uint16_t ReadStoredGlobalChecksum(File& image, RomKind kind) {
  image.Seek(rom_offset::GlobalChecksum + HeaderShift(kind));
  const std::vector<std::uint8_t> bytes = ReadExactly(image, 2, FileEndsInsideHeaderReason);
  return StoredGlobalChecksum(std::span<const std::uint8_t, 2>(bytes.data(), 2));
}

std::uint16_t ComputeGlobalChecksum(File& image, RomKind kind, const ChecksumProgress& progress) {
  // The size as measured now is the end: bytes appended meanwhile are not
  // part of this sum.
  const std::uint32_t size = image.Size();

  // The file is read in large pieces (a system call costs more than
  // summing a block); progress is still reported after every block, and
  // after a read error for exactly the blocks read before it.
  GlobalChecksum sum(kind);
  image.Seek(sum.position());
  BlockReader blocks(image, PlainBlockSize, size);
  while (const auto block = blocks.NextBlock()) {
    sum.Add(*block);
    if (progress) progress(sum.position(), size);
  }
  return sum.Value();
}

void RepairChecksum(Session& session) {
  Machine& machine = session.machine;
  const std::string path = session.Argument(2);
  const std::string output_path = session.Argument(3);
  const bool in_place = output_path.empty();
  // Repaired in place, the input is locked from this one open to the
  // commit; with an output file the output is. An empty argument is a
  // file not found, not a call for help.
  CommandInput input =
      StartCommand(session, IsHelpSwitch(path), HelpPage::ChecksumRepair, path, [&] {
        RefuseReservedNames(machine, {path, output_path});
        return OpenCommandInput(machine, path,
                                in_place ? std::optional(LockWait::Wait) : std::nullopt);
      });

  const RomKind kind = ClassifyImageInput(session, input);

  machine.SetColours(colour::LightGreen, colour::Black);
  machine.ClearScreen();
  ShowScreenHead(machine, UsageScreenImage());
  machine.MoveCursor(1, 10);

  const std::uint16_t stored = ReadStoredGlobalChecksum(input.file, kind);
  machine.Write(CalculatingLabel);
  machine.WriteLine();
  const std::uint16_t computed =
      ComputeGlobalChecksum(input.file, kind, [&](std::uint32_t position, std::uint32_t size) {
        ShowChecksumProgress(machine, position, size);
      });
  ShowChecksums(machine, stored, computed);

  // The input's attributes change only once its work is done, so that a
  // run cut short leaves a read-only input read-only.
  if (stored == computed) {
    input.file.ChangeAttributes(Attributes{attribute::Archive, 0});
    ShowClosingMessage(machine, CorrectMessage);
    return;
  }

  const CommandOutput target = OpenCommandTarget(machine, output_path, input);
  File work = CreateWorkFile(session);
  WriteRepairedImage(machine.copy_buffers(), input.file, work, kind, computed);
  WriteToTarget(session, target.path, work, Attributes{attribute::Archive, 0},
                target.is_input ? ReadOnlyDestination::Replace : ReadOnlyDestination::Refuse,
                CommitCheck{target.expected, {&input.file}}, PlainBlockSize, {});
  if (!in_place) input.file.ChangeAttributes(Attributes{});
  input.file.Close();
  DeleteWorkFile(session);

  ShowClosingMessage(machine, RepairedMessage);
}

}  // namespace zobrix
