// The listing command: passes over the directory, sort prompt, ZOBLIST.DOC.
#include "report/create_listing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cartridge/rom_classification.h"
#include "platform/gathered_writer.h"
#include "report/listing_fields.h"
#include "report/listing_record.h"
#include "report/listing_records.h"
#include "report/listing_sort.h"
#include "shell/command_frame.h"
#include "shell/help_pages.h"
#include "shell/program_end.h"
#include "shell/progress_meter.h"
#include "shell/screen.h"
#include "text/text_helpers.h"

namespace zobrix {

namespace {

// The logo of the listing file: the program's name in block letters,
// centred over the 77 columns of the table.
constexpr std::array<std::string_view, 5> ListingLogoLines = {
    "                     _____  ___  ____  ____    _ __  __",
    "                     |_  / / _ \\ | _ \\ | _ \\  | |\\ \\/ /",
    "                      / / | | | ||   / |   /  | | \\  /",
    "                     / /_ | |_| || _ \\ | |\\ \\ | | /  \\",
    "                     |___| \\___/ |___/ |_| \\_\\|_|/_/\\_\\",
};
constexpr std::string_view ListingVersionLine = "                                ZOBRIX v1.0";
constexpr std::string_view ColumnHeaderLine =
    "  FILENAME      GAMEBOY ROM TITLE             LICENSEE             MEGABIT(S)";
constexpr std::string_view ColumnRuleLine =
    "------------   -------------------   --------------------------   -----------";
constexpr std::string_view FooterRuleLine =
    "-----------------------------------------------------------------------------";
constexpr std::string_view FooterIndent = "                          ";
constexpr std::string_view FooterText = " Gameboy Games Listed                      ";

// The gaps between the fields of a row.
constexpr std::string_view GapBeforeTitle = "   ";
constexpr std::string_view GapBeforeLicensee = "      ";
constexpr std::string_view GapBeforeMegabits = "   ";

constexpr std::string_view SearchingLabel = "Searching for Gameboy ROMS";
constexpr std::string_view WritingLabel = "Writing Gameboy Files";
constexpr int MeterColumn = 1;
constexpr int MeterRow = 11;
constexpr int PromptRow = 9;
constexpr int FinalCursorRow = 14;

struct PromptPiece {
  std::string_view text;
  std::uint8_t colour;
};

// The sort prompt; the last piece leaves the cursor on a blank cell in
// the colour of the answer.
constexpr std::array<PromptPiece, 19> SortPromptPieces = {{
    {"Which sorting method ", colour::LightGrey},
    {"(", colour::DarkGrey},
    {"F", colour::White},
    {")", colour::DarkGrey},
    {"ile", colour::LightGrey},
    {"/(", colour::DarkGrey},
    {"T", colour::White},
    {")", colour::DarkGrey},
    {"itle", colour::LightGrey},
    {"/(", colour::DarkGrey},
    {"L", colour::White},
    {")", colour::DarkGrey},
    {"icensee", colour::LightGrey},
    {"/(", colour::DarkGrey},
    {"M", colour::White},
    {")", colour::DarkGrey},
    {"Bit", colour::LightGrey},
    {": ", colour::DarkGrey},
    {" \b", colour::LightGreen},
}};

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

// The three counters that let the classification, record and writing
// passes fill one bar from 0 to 100 percent.
struct Progress {
  std::int64_t done = 0;
  std::int64_t total = 0;
  std::int64_t limit = 0;
};

// done / total * 100, rounded half away from zero; total is at least the
// number of files found, so never 0 while the meter is drawn.
std::uint16_t ProgressPercentOf(const Progress& progress) {
  if (progress.total <= 0) return 100;
  const std::int64_t percent = (200 * progress.done + progress.total) / (2 * progress.total);
  return static_cast<std::uint16_t>(std::min<std::int64_t>(percent, 100));
}

void ShowProgress(Machine& machine, const Progress& progress, std::string_view label) {
  ShowProgressMeter(machine, MeterColumn, MeterRow, ProgressPercentOf(progress), label);
}

// Argument 2 as typed, or the current directory, with a separator
// appended whatever it ends with.
std::string DirectoryText(Session& session) {
  std::string directory = session.Argument(2);
  if (directory.empty()) directory = session.machine.CurrentDirectory();
  return directory + "/";
}

std::string SearchPattern(const std::string& directory) {
  return directory + "*.*";
}

// The first two passes need only the names: the classification opens the
// files themselves, in the directory the search read. The record pass
// needs each file's stamp, to tell whether it is the file the
// classification pass saw.
DirectorySearch SearchFiles(Machine& machine, const std::string& directory) {
  return machine.SearchDirectory(SearchPattern(directory), attribute::PlainFiles);
}

void ShowSortPrompt(Machine& machine) {
  machine.SetColours(colour::LightGrey, colour::Black);
  machine.ClearScreen();
  ShowScreenHead(machine, UsageScreenImage());
  machine.MoveCursor(1, PromptRow);
  for (const PromptPiece& piece : SortPromptPieces) {
    machine.SetForeground(piece.colour);
    machine.Write(piece.text);
  }
  machine.ClearToEndOfRow();
}

std::uint8_t UpperCaseLetter(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

// Waits until a key of the prompt is pressed and echoes its word; Esc
// ends the program before anything is written.
SortKey AskSortKey(Session& session) {
  Machine& machine = session.machine;
  while (true) {
    const Key key = machine.WaitForKey();
    if (key.extended) continue;
    if (key.code == keys::Escape) {
      machine.WriteLine("Aborting");
      machine.WriteLine();
      EndProgram(session);
    }
    const std::uint8_t upper = UpperCaseLetter(key.code);
    for (const SortChoice& choice : SortChoices) {
      if (choice.key == upper) {
        machine.WriteLine(choice.echo);
        return choice.sort_key;
      }
    }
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
  machine.PrepareReplacements();
  try {
    return machine.CreateReplacement(ListingFileName, ReadOnlyDestination::Refuse,
                                     LinkRule::Refuse);
  } catch (const IoError&) {
    machine.WriteLine("ERROR: File creation error!");
    EndProgram(session);
  }
}

ListingRecord MakeListingRecord(const std::string& name, std::uint32_t size, RomKind kind,
                                std::span<const std::uint8_t> head) {
  // The title and the old licensee code, from the bytes the classification
  // read; bytes past the end of a truncated image read as zero, so that it
  // still gets its row.
  constexpr std::uint32_t FieldsLength = rom_offset::OldLicensee + 1 - rom_offset::Title;
  std::array<char, FieldsLength> fields{};
  const std::uint32_t start = HeaderShift(kind) + rom_offset::Title;
  if (head.size() > start) {
    const std::size_t n = std::min<std::size_t>(FieldsLength, head.size() - start);
    std::copy_n(head.begin() + start, n, fields.begin());
  }
  const char licensee_code = fields[rom_offset::OldLicensee - rom_offset::Title];
  ListingRecord record;
  record.file_name = FixedText<FileNameColumnWidth>(FileNameColumn(name));
  record.title = FixedText<TitleFieldWidth>(TitleField({fields.data(), TitleLength}));
  record.licensee =
      FixedText<LicenseeFieldWidth>(LicenseeField(static_cast<std::uint8_t>(licensee_code)));
  record.megabits = FixedText<MegabitsFieldWidth>(MegabitsField(size));
  return record;
}

// Classifies one file and, for an image, makes its record while the file
// is open; nothing for any other file.
std::optional<ClassifiedImage> ClassifyForListing(DirectorySearch& search,
                                                  const std::string& name) {
  if (IsListingFileName(name)) return std::nullopt;
  std::optional<ClassifiedImage> image;
  ClassifyOpenedFile(
      search.TryOpenRead(name), [&](File& file, RomKind kind, std::span<const std::uint8_t> head) {
        image = ClassifiedImage{file.StampAtOpen(),
                                MakeListingRecord(name, file.SizeAtOpen(), kind, head)};
      });
  return image;
}

// Classification pass: counts the ROM images; each other file gives back
// the two steps it would have taken in the record and writing passes.
std::int64_t CountRoms(Machine& machine, const std::string& directory_text, Progress& progress,
                       ListingRecords& records) {
  DirectorySearch search = SearchFiles(machine, directory_text);
  std::int64_t roms_found = 0;
  for (const std::string& name : search.Names()) {
    if (std::optional<ClassifiedImage> image = ClassifyForListing(search, name)) {
      ++roms_found;
      records.AddClassified(name, std::move(*image));
    } else {
      progress.total -= 2;
    }
    ++progress.done;
    ShowProgress(machine, progress, SearchingLabel);
  }
  return roms_found;
}

// The record of an image: the one the classification pass made when the
// name still stands for the same, unchanged file; else made anew from the
// file as it is now (it may have changed, or turned up, since).
const ListingRecord* RecordFor(DirectorySearch& search, const DirEntry& entry,
                               ListingRecords& records) {
  if (const ListingRecord* known = records.FindClassified(entry.name, entry.stamp)) return known;
  std::optional<ClassifiedImage> image = ClassifyForListing(search, entry.name);
  if (!image) return nullptr;
  return records.Add(std::move(image->record));
}

// Record pass: one record per ROM image, its reference entered in the
// table in the order of the search.
void BuildRecords(Machine& machine, const std::string& directory_text, Progress& progress,
                  ListingRecords& records, RecordTable& table) {
  DirectorySearch search = SearchFiles(machine, directory_text);
  for (const DirEntry& entry : search.Entries()) {
    const ListingRecord* record = RecordFor(search, entry, records);
    if (record == nullptr) continue;
    table.push_back(record);
    progress.done += 2;
    if (progress.total < progress.limit) ++progress.total;
    ShowProgress(machine, progress, SearchingLabel);
  }
  records.ForgetClassified();
}

std::string ListingRow(const ListingRecord& record) {
  std::string row(record.file_name.view());
  row += GapBeforeTitle;
  row += record.title.view();
  row += GapBeforeLicensee;
  row += record.licensee.view();
  row += GapBeforeMegabits;
  row += record.megabits.view();
  return row;
}

// The rows go out in large pieces; the meter steps once a row is in the
// file, as when every row is written on its own.
void WriteListing(Machine& machine, File& listing, const RecordTable& table, Progress& progress) {
  GatheredWriter out(listing);
  for (std::string_view line : ListingLogoLines) out.WriteTextLine(line);
  out.WriteTextLine(ListingVersionLine);
  out.WriteTextLine("");
  out.WriteTextLine(ColumnHeaderLine);
  out.WriteTextLine(ColumnRuleLine);
  for (const ListingRecord* record : table) {
    out.WriteTextLine(ListingRow(*record));
    out.AfterWritten([&machine, &progress] {
      ++progress.done;
      ShowProgress(machine, progress, WritingLabel);
    });
  }
  out.WriteTextLine(FooterRuleLine);
  std::string footer(FooterIndent);
  footer += std::to_string(table.size());
  footer += FooterText;
  out.WriteTextLine(footer);
  out.WriteTextLine(FooterRuleLine);
  out.Flush();
}

}  // namespace

void CreateListing(Session& session) {
  Machine& machine = session.machine;
  if (IsHelpSwitch(UpperCase(session.Argument(2)))) ShowHelpPage(session, HelpPage::Listing);

  const std::string directory = DirectoryText(session);
  const std::int64_t files_found =
      static_cast<std::int64_t>(SearchFiles(machine, directory).Count());
  if (files_found == 0) {
    machine.WriteLine("No Gameboy files in directory!");
    EndProgram(session);
  }

  Progress progress;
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

  SortRecords(table, LessByFileName);
  SortRecords(table, ComparisonFor(sort_key));

  WriteListing(machine, listing, table, progress);
  listing.Commit(std::nullopt);
  if (table.empty()) {
    CheckNotOnCdrom(session, ListingFileName);
    machine.Delete(ListingFileName);
  }
  machine.MoveCursor(1, FinalCursorRow);
}

}  // namespace zobrix
