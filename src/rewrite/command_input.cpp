/*
 * Opens the files of a rewriting command and records the state in which the run found them. The
 * input is opened once, and its size, attributes and classification come from that open file, not
 * from a second look at the name. OpenCommandTarget then needs that input, because it compares
 * device and inode to tell whether the output is the same file. The stamp it leaves in expected is
 * what the commit later checks the target against.
 */
#include "rewrite/command_input.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <utility>

#include "platform/dos/dos_pattern.h"
#include "shell/program_end.h"
#include "shell/screen.h"
#include "text/text_helpers.h"

namespace zobrix {

std::optional<CommandInput> OpenCommandInput(Machine& machine, const std::string& path,
                                             std::optional<LockWait> lock) {
  if (path.empty()) return std::nullopt;
  std::optional<File> file =
      lock ? machine.TryOpenLocked(path, *lock) : machine.files().TryOpenRead(path);
  if (!file) return std::nullopt;
  CommandInput input{path, std::move(*file), {}, 0};
  input.attributes = input.file.CurrentAttributes();
  const FileStamp& stamp = input.file.StampAtOpen();
  // The stamp carries the size in 64 bits and is preferred; the file's own 32-bit size serves only
  // when the stamp is unknown.
  input.size = stamp.known() ? static_cast<std::uint64_t>(stamp.size) : input.file.Size();
  return input;
}

std::uint32_t InputSize32(const CommandInput& input) {
  // The limit is applied before the cast: a file of 4 GB plus 32768 bytes would otherwise wrap to
  // 32768 and pass for a small image.
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(input.size, std::numeric_limits<std::uint32_t>::max()));
}

RomKind ClassifyInput(CommandInput& input) {
  // Name and size are tested first, so a file refused by either is never read.
  if (IsListingFileName(OwnFileName(input.path)) || !HasImageSize(input.size))
    return RomKind::NotRom;
  std::array<std::uint8_t, ClassifiedHeadSize> head{};
  input.file.Seek(0);
  const std::uint32_t count = input.file.Read(head.data(), ClassifiedHeadSize);
  // Only the bytes really read are passed on. The file position is left behind the head, so a
  // caller that copies the image must seek first.
  return ClassifyImage(input.size, std::span<const std::uint8_t>(head.data(), count));
}

std::optional<DirEntry> FindEntry(Machine& machine, const std::string& path) {
  return machine.files()
      .SearchDirectory(path, attribute::AnyEntry, NameMatch::Literal)
      .FirstEntry();
}

CommandOutput OpenCommandTarget(Machine& machine, const std::string& path,
                                const CommandInput& input) {
  // The input's own open file already stands for the target, so no second one is opened.
  if (path.empty()) return CommandOutput{input.path, std::nullopt, input.file.StampAtOpen(), true};
  CommandOutput output{path, machine.TryOpenLocked(path, LockWait::Wait), std::nullopt, false};
  if (output.file) {
    const FileStamp& stamp = output.file->StampAtOpen();
    const FileStamp& input_stamp = input.file.StampAtOpen();
    output.expected = stamp;
    output.is_input = stamp.device == input_stamp.device && stamp.inode == input_stamp.inode;
    // Another name of the input whose file another run replaced while this
    // one waited: the image read would overwrite that run's work.
    const std::optional<DirEntry> named = FindEntry(machine, input.path);
    // For example, the input was opened as inode 10, another run put inode 11 under its name, and
    // the output opens as 11: is_input is false, yet both names now lead to one file.
    if (!output.is_input && named && named->stamp.device == stamp.device &&
        named->stamp.inode == stamp.inode) {
      throw IoError(DosError::DiskReadError, input.path, FileChangedReason);
    }
    return output;
  }
  // No file to lock: none at all, or one that the commit refuses or that
  // cannot be read (checked all the same).
  const std::optional<DirEntry> entry = FindEntry(machine, path);
  if (!entry) {
    // A default stamp is unknown, which tells the commit that no file was there; a directory
    // leaves expected empty instead.
    output.expected = FileStamp{};
  } else if (!(entry->attributes.byte & attribute::Directory)) {
    output.expected = entry->stamp;
  }
  return output;
}

// Returns only for the two ROM kinds, so callers need no NotRom case.
RomKind ClassifyImageInput(Session& session, CommandInput& input) {
  const RomKind kind = ClassifyInput(input);
  if (kind != RomKind::NotRom) return kind;
  Machine& machine = session.machine;
  ShowScreenImage(machine, HelpFrameImage());
  machine.MoveCursor(1, 9);
  machine.SetForeground(colour::LightGreen);
  machine.WriteLine("ERROR: Incorrect file size!");
  machine.SetForeground(colour::LightGrey);
  EndProgram(session);
}

}  // namespace zobrix
