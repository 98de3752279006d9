// The rename command: the box with the title editor, the rewrite of the
// image through the work file, and the two closing displays.
#include "rewrite/rename_rom_title.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "cartridge/checksums.h"
#include "cartridge/rom_classification.h"
#include "platform/files/exact_read.h"
#include "platform/keys/idle_key_count.h"
#include "rewrite/command_input.h"
#include "rewrite/title_editor.h"
#include "rewrite/work_file.h"
#include "shell/command_frame.h"
#include "shell/help_pages.h"
#include "shell/image_read_faults.h"
#include "shell/program_end.h"
#include "shell/screen.h"

namespace zobrix {

namespace {

constexpr std::string_view AbortMessage = "Renaming process aborted";
constexpr std::string_view RenamedMessage = "ROM title renamed";

constexpr int BoxRow = 9;

// The framed box under the screen head, drawn with the console output (7
// light grey, 8 dark grey, F white).
void ShowRenameBox(Machine& machine) {
  machine.MoveCursor(1, BoxRow);
  machine.SetColours(colour::LightGrey, colour::Black);
  WriteInColours(machine, "\xDA\xC4\xBF  Rename ROM title \xDA\xC4\xBF",
                 "7777FFFFFFFFFFFFFFFFF7777");
  machine.WriteLine();
  WriteInColours(machine, "\xB3                       \xB3", "7777777777777777777778888");
  machine.WriteLine();
  machine.Write("\xC0" + std::string(23, '\xC4') + "\xD9");
  machine.MoveCursor(TitleFieldColumn, TitleFieldRow);
  machine.SetColours(colour::White, colour::Green);
}

EditorOutcome RunTitleEditor(Machine& machine, TitleEditor& editor) {
  CursorOn(machine);
  IdleKeyCount idle(machine.KeysFromTerminal());
  for (;;) {
    editor.Draw(machine);
    const TitleEditor before = editor;
    const EditorOutcome outcome = editor.HandleKey(machine.WaitForKey());
    if (outcome != EditorOutcome::Editing) return outcome;
    // Endless input that no longer edits anything ends as Esc does.
    if (idle.NoteKey(editor != before)) return EditorOutcome::Aborted;
  }
}

[[noreturn]] void AbortRenaming(Session& session, File& work) {
  Machine& machine = session.machine;
  work.Close();
  DeleteWorkFile(session);
  machine.WriteLine();
  machine.WriteLine();
  WriteAt(machine, 1, machine.CursorRow() + 1, AbortMessage, colour::LightGreen, colour::Black);
  machine.WriteLine();
  machine.WriteLine();
  EndProgram(session);
}

// The new title on a green bar of 21 cells, and the box's new label. A
// Color image's flag is shown as a blank, as while it was edited.
void ShowRenamedTitle(Machine& machine, const TitleEditor& editor) {
  constexpr std::size_t BarCells = 21;
  machine.SetColours(colour::LightGreen, colour::Black);
  const TitleBuffer& title = editor.buffer();
  std::string text(title.begin(), title.begin() + editor.last_cell());
  text.resize(BarCells, ' ');
  WriteAt(machine, TitleFieldColumn, TitleFieldRow, text, colour::White, colour::Green);
  WriteAt(machine, 5, BoxRow, RenamedMessage, colour::White, colour::Black);
  machine.MoveCursor(1, 12);
}

// The header bytes after the title buffer up to the header checksum, and
// the checksum byte itself.
constexpr std::uint32_t HeaderTailBytes =
    rom_offset::HeaderChecksum + 1 - rom_offset::Title - TitleBufferCells;
using HeaderTail = std::array<std::uint8_t, HeaderTailBytes>;

std::uint8_t HeaderChecksumWith(const TitleBuffer& title, const HeaderTail& tail) {
  std::array<std::uint8_t, HeaderChecksumCoverage> covered{};
  const auto next = std::copy(title.begin(), title.end(), covered.begin());
  std::copy(tail.begin(), tail.end() - 1, next);
  return ComputeHeaderChecksum(covered);
}

// Copies the header from behind the title up to its checksum byte. A header
// checksum that was right for the old title is made right for the new one,
// so the console still boots the image; a wrong one stays as it was. An
// image that ends before the checksum byte has none to follow.
void WriteHeaderTail(File& input, File& work, const TitleBuffer& old_title,
                     const TitleBuffer& new_title) {
  HeaderTail tail{};
  const std::uint32_t count = input.Read(tail.data(), HeaderTailBytes);
  if (count == HeaderTailBytes && HeaderChecksumWith(old_title, tail) == tail.back()) {
    tail.back() = HeaderChecksumWith(new_title, tail);
  }
  if (count > 0) work.Write(tail.data(), count);
}

}  // namespace

void RenameRomTitle(Session& session) {
  Machine& machine = session.machine;
  const std::string path = session.Argument(2);
  // The user is about to sit at the editor: a file that another run is
  // changing ends the run at once instead of waiting behind it.
  CommandInput input = StartCommand(session, AsksForHelp(path), HelpPage::RenameTitle, path, [&] {
    RefuseReservedNames(machine, {path});
    return OpenCommandInput(machine, path, LockWait::DoNotWait);
  });

  const RomKind kind = ClassifyImageInput(session, input);

  machine.SetBackground(colour::Black);
  machine.ClearScreen();
  ShowScreenHead(machine, UsageScreenImage());
  ShowRenameBox(machine);

  // The input's attributes stay: a read-only input cannot be replaced and
  // ends the run at the commit with the file intact.
  File work = CreateWorkFile(session);
  const std::uint32_t title_offset = rom_offset::Title + HeaderShift(kind);
  input.file.Seek(0);
  work.Write(ReadExactly(input.file, title_offset).data(), title_offset);
  TitleBuffer title;
  const std::vector<std::uint8_t> stored_title =
      ReadExactly(input.file, TitleBufferCells, FileEndsInsideHeaderReason);
  std::copy(stored_title.begin(), stored_title.end(), title.begin());

  TitleEditor editor(title);
  if (RunTitleEditor(machine, editor) == EditorOutcome::Aborted) AbortRenaming(session, work);

  work.Write(editor.buffer().data(), TitleBufferCells);
  WriteHeaderTail(input.file, work, title, editor.buffer());
  CopyInBlocks(session.machine.copy_buffers(), input.file, work, PlainBlockSize, {});
  ReplaceInput(session, input, work, ReadOnlyDestination::Refuse, PlainBlockSize, {});

  ShowRenamedTitle(machine, editor);
}

}  // namespace zobrix
