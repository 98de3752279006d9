// The listing command: sort prompt, the passes, ZOBLIST.DOC written and put in place.
#include "report/create_listing.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cartridge/rom_classification.h"
#include "platform/files/gathered_writer.h"
#include "platform/keys/idle_key_count.h"
#include "report/listing_passes.h"
#include "report/listing_progress.h"
#include "report/listing_record.h"
#include "report/listing_records.h"
#include "report/listing_sort.h"
#include "report/listing_text.h"
#include "shell/command_frame.h"
#include "shell/help_pages.h"
#include "shell/program_end.h"
#include "shell/screen.h"
#include "text/text_helpers.h"

namespace zobrix {

namespace {

constexpr int PromptRow = 9;
constexpr int FinalCursorRow = 14;

// The sort prompt, each character under its colour (7 light grey, 8 dark
// grey, A light green, F white); the last run leaves the cursor on a blank
// cell in the colour of the answer.
constexpr std::string_view SortPromptText =
    "Which sorting method (F)ile/(T)itle/(L)icensee/(M)Bit:  \b";
constexpr std::string_view SortPromptColours =
    "7777777777777777777778F877788F8777788F8777777788F877788AA";
static_assert(SortPromptText.size() == SortPromptColours.size());

struct SortChoice {
  std::uint8_t key;  // upper case
  std::string_view echo;
  SortKey sort_key;
};

constexpr std::array<SortChoice, 4> SortChoices = {{
    {'F', "File name", SortKey::FileName},
    {'T', "ROM Title", SortKey::Title},
    {'L', "Licensee", SortKey::Licensee},
    {'M', "MegaBit", SortKey::Megabits},
}};

void ShowSortPrompt(Machine& machine) {
  machine.SetColours(colour::LightGrey, colour::Black);
  machine.ClearScreen();
  ShowScreenHead(machine, UsageScreenImage());
  machine.MoveCursor(1, PromptRow);
  WriteInColours(machine, SortPromptText, SortPromptColours);
  machine.ClearToEndOfRow();
}

[[noreturn]] void AbortListing(Session& session) {
  session.machine.WriteLine("Aborting");
  session.machine.WriteLine();
  EndProgram(session);
}

// The choice a key makes at the prompt, if any.
const SortChoice* ChoiceOf(const Key& key) {
  if (key.extended) return nullptr;
  const auto upper = static_cast<std::uint8_t>(UpperCaseLetter(static_cast<char>(key.code)));
  for (const SortChoice& choice : SortChoices) {
    if (choice.key == upper) return &choice;
  }
  return nullptr;
}

// Waits until a key of the prompt is pressed and echoes its word; Esc
// ends the program before anything is written.
SortKey AskSortKey(Session& session) {
  Machine& machine = session.machine;
  IdleKeyCount idle(machine.KeysFromTerminal());
  while (true) {
    const Key key = machine.WaitForKey();
    if (!key.extended && key.code == keys::Escape) AbortListing(session);
    if (const SortChoice* choice = ChoiceOf(key)) {
      machine.WriteLine(choice->echo);
      return choice->sort_key;
    }
    // Endless input that chooses nothing ends as a closed input does.
    if (idle.NoteKey(false)) AbortListing(session);
  }
}

// The listing is written whole into a replacement and put in place in one
// step, so that a failure at any point leaves an older listing as it was.
// Creation is tested quietly: a listing file that cannot be replaced (a
// read-only one, a link, say) stays as it is and the command ends with a
// message. The run's lock in the work directory, which every replacement
// needs, is no part of that test: its failure is reported as such.
ReplacementFile CreateListingFile(Session& session) {
  Machine& machine = session.machine;
  CheckNotOnCdrom(session, ListingFileName);
  machine.files().PrepareReplacements();
  try {
    return machine.files().CreateReplacement(ListingFileName, ReadOnlyDestination::Refuse,
                                             LinkRule::Refuse);
  } catch (const IoError&) {
    machine.WriteLine("ERROR: File creation error!");
    EndProgram(session);
  }
}

// The rows go out in large pieces; the meter steps once a row is in the
// file, as when every row is written on its own.
void WriteListing(Machine& machine, File& listing, const RecordTable& table,
                  ListingProgress& progress) {
  GatheredWriter out(listing);
  for (const std::string_view line : ListingHeadLines()) out.WriteTextLine(line);
  for (const ListingRecord* record : table) {
    const std::array<char, ListingRowWidth> row = ListingRowCharacters(*record);
    out.WriteTextLine({row.data(), row.size()});
    out.AfterWritten([&machine, &progress] {
      ++progress.done;
      ShowListingProgress(machine, progress, WritingLabel);
    });
  }
  for (const std::string& line : ListingFootLines(table.size())) out.WriteTextLine(line);
  out.Flush();
}

}  // namespace

void CreateListing(Session& session) {
  Machine& machine = session.machine;
  if (IsHelpSwitch(UpperCase(session.Argument(2)))) ShowHelpPage(session, HelpPage::Listing);

  // Argument 2 as typed, or the current directory, with a separator
  // appended whatever it ends with.
  std::string directory = session.Argument(2);
  if (directory.empty()) directory = machine.files().CurrentDirectory();
  directory += "/";
  const std::int64_t files_found = CountFiles(machine, directory);
  if (files_found == 0) {
    machine.WriteLine("No Gameboy files in directory!");
    EndProgram(session);
  }

  ListingProgress progress;
  progress.total = 3 * files_found;
  ShowSortPrompt(machine);
  const SortKey sort_key = AskSortKey(session);
  ReplacementFile listing = CreateListingFile(session);
  CursorOff(machine);

  ListingRecords records;
  const std::int64_t roms_found = CountRoms(machine, directory, progress, records);
  progress.limit = progress.total + roms_found;
  CursorOff(machine);

  RecordTable table;
  table.reserve(static_cast<std::size_t>(roms_found));
  BuildRecords(machine, directory, progress, records, table);

  SortRecords(table, SortKey::FileName);
  SortRecords(table, sort_key);

  WriteListing(machine, listing, table, progress);
  listing.Commit(std::nullopt);
  if (table.empty()) {
    CheckNotOnCdrom(session, ListingFileName);
    machine.files().Delete(ListingFileName);
  }
  machine.MoveCursor(1, FinalCursorRow);
}

}  // namespace zobrix
