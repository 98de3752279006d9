#include "platform/machine.h"

#include <string>

namespace zobrix {

namespace {

// The length of a valid UTF-8 sequence at text[at] that is no C1 control,
// or 0.
std::size_t PrintableUtf8Length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
  std::uint32_t code_point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  const std::uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (code_point < smallest || code_point > 0x10FFFF) return 0;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 0;
  if (code_point <= 0x9F) return 0;  // C1 controls
  return length;
}

// A name from the disk or the command line as the report shows it: control
// bytes and bytes that are no printable UTF-8 as \xNN, so that nothing in
// a name reaches the terminal as a control.
std::string EscapeForReport(std::string_view text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      shown.push_back(static_cast<char>(byte));
      ++at;
    } else if (const std::size_t length = byte >= 0x80 ? PrintableUtf8Length(text, at) : 0) {
      shown.append(text.substr(at, length));
      at += length;
    } else {
      shown += "\\x";
      shown.push_back(Hex[byte >> 4]);
      shown.push_back(Hex[byte & 0x0F]);
      ++at;
    }
  }
  return shown;
}

}  // namespace

Machine::Machine(std::vector<std::string> arguments, std::unique_ptr<FileSystem> files,
                 std::unique_ptr<Display> display, std::unique_ptr<KeySource> keys)
    : arguments_(std::move(arguments)),
      files_(std::move(files)),
      display_(std::move(display)),
      keys_(std::move(keys)) {}

Machine::~Machine() = default;

std::string Machine::Argument(int n) const {
  if (n < 1 || n > static_cast<int>(arguments_.size())) return {};
  return arguments_[n - 1];
}

std::optional<File> Machine::TryOpenLocked(const std::string& path, LockWait wait) {
  return files_->TryOpenLocked(path, wait,
                               [this, &path] { display_->ShowNotice(page_, LockWaitLine(path)); });
}

void Machine::PokeVideo(std::uint16_t segment, std::size_t offset, const std::uint8_t* bytes,
                        std::size_t count) {
  page_.Poke(segment, offset, bytes, count);
  TouchPage();
}

void Machine::SetCursorType(std::uint16_t type) {
  page_.SetCursorType(type);
  // The shape alone is no page operation; it shows with the next draw.
  if (taken_over_) display_->Update(page_, false);
}

void Machine::SetTextMode3() {
  page_.SetTextMode3();
  TouchPage();
}

void Machine::ClearScreen() {
  page_.ClearScreen();
  TouchPage();
}

void Machine::ClearToEndOfRow() {
  page_.ClearToEndOfRow();
  TouchPage();
}

void Machine::MoveCursor(int column, int row) {
  page_.MoveCursor(column, row);
  TouchPage();
}

void Machine::SetColours(std::uint8_t foreground, std::uint8_t background) {
  page_.SetForeground(foreground);
  page_.SetBackground(background);
}

void Machine::Write(std::string_view text) {
  page_.WriteConsole(text);
  ConsoleWritten(text);
}

void Machine::WriteGlyphs(std::string_view text) {
  page_.WriteConsole(text, TextPage::Backspace::IsGlyph);
  ConsoleWritten(text);
}

void Machine::ConsoleWritten(std::string_view text) {
  if (!taken_over_) {
    display_->WriteBeforeTakeover(text);
  } else {
    display_->Update(page_, false);
  }
}

void Machine::WriteLine(std::string_view text) {
  Write(text);
  page_.WriteLineEnd();
  ConsoleWritten("\n");
}

Key Machine::WaitForKey() {
  if (taken_over_) display_->Update(page_, true);
  return keys_->WaitForKey();
}

void Machine::Finish() {
  display_->Finish(page_, taken_over_);
  if (finish_noted_) return;
  finish_noted_ = true;
  // Said once, below the page, so that a cut page is not taken for the
  // whole of it.
  if (const std::string note = display_->ShortfallNote(); !note.empty()) {
    display_->LeaveForReport(page_);
    WriteStandardError(note);
  }
}

void Machine::ReportRuntimeError(const IoError& error) {
  std::string line = "zobrix: run-time error " + std::to_string(static_cast<int>(error.error())) +
                     " (" + std::string(DescribeDosError(error.error())) + ")";
  if (!error.path().empty()) line += " on " + EscapeForReport(error.path());
  // The work file's DOS name tells nothing about the disk it lies on.
  if (const std::string host = files_->HostFileOf(error.path()); !host.empty()) {
    line += " (" + EscapeForReport(host) + ")";
  }
  if (!error.host_reason().empty()) line += ": " + EscapeForReport(error.host_reason());
  line += "\n";
  // Below the page, with the cursor shown and colours reset. One line on
  // standard error; nothing to do if even that fails.
  display_->LeaveForReport(page_);
  WriteStandardError(line);
}

void Machine::ReportInternalError(std::string_view what) {
  WriteStandardError("zobrix: internal error: " + std::string(what) + "\n");
}

void Machine::TouchPage() {
  if (!taken_over_) {
    taken_over_ = true;
    display_->TakeOver(page_);
  } else {
    display_->Update(page_, false);
  }
}

}  // namespace zobrix
