// The Linux reference for the browser tests: one command line run
// in-process on the test machine in a given folder, with the keys a person
// would type, and the final page written as JSON in the form the page's
// zobrix.screen() gives it, with the exit code and the report line. The
// folder's files are left as the run left them.
//
//   page_reference FOLDER [--key NAME]... -- [ARGUMENT]...
//
// A key NAME is a keyboard event's key as the browser names it: one
// character ("a", "A", " "), or ArrowLeft, ArrowRight, ArrowUp, ArrowDown,
// Home, End, Delete, Insert, PageUp, PageDown, Backspace, Enter, Escape,
// F1 to F10. A run that waits for more keys than it was given, or leaves
// some unread, is a fault of the case: the browser would wait for ever.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/entry.h"
#include "platform/keys/dos_keys.h"
#include "platform/testing/test_machine.h"

namespace zobrix::tools {
namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};

// The DOS keys of the browser's named keys.
constexpr NamedKey NamedKeys[] = {
    {"ArrowLeft", ExtendedKey(scan::Left)},  {"ArrowRight", ExtendedKey(scan::Right)},
    {"ArrowUp", ExtendedKey(scan::Up)},      {"ArrowDown", ExtendedKey(scan::Down)},
    {"Home", ExtendedKey(scan::Home)},       {"End", ExtendedKey(scan::End)},
    {"Delete", ExtendedKey(scan::Delete)},   {"Insert", ExtendedKey(scan::Insert)},
    {"PageUp", ExtendedKey(scan::PageUp)},   {"PageDown", ExtendedKey(scan::PageDown)},
    {"Backspace", CharKey(keys::Backspace)}, {"Enter", CharKey(keys::Enter)},
    {"Escape", CharKey(keys::Escape)},       {"F1", ExtendedKey(scan::F1)},
    {"F2", ExtendedKey(scan::F1 + 1)},       {"F3", ExtendedKey(scan::F1 + 2)},
    {"F4", ExtendedKey(scan::F1 + 3)},       {"F5", ExtendedKey(scan::F1 + 4)},
    {"F6", ExtendedKey(scan::F1 + 5)},       {"F7", ExtendedKey(scan::F1 + 6)},
    {"F8", ExtendedKey(scan::F1 + 7)},       {"F9", ExtendedKey(scan::F1 + 8)},
    {"F10", ExtendedKey(scan::F10)},
};

std::optional<Key> FindKey(std::string_view name) {
  if (name.size() == 1 && static_cast<unsigned char>(name[0]) >= 0x20 &&
      static_cast<unsigned char>(name[0]) < 0x7F) {
    return CharKey(static_cast<std::uint8_t>(name[0]));
  }
  for (const NamedKey& named : NamedKeys) {
    if (named.name == name) return named.key;
  }
  return std::nullopt;
}

struct Request {
  std::string folder;
  std::vector<Key> keys;
  std::vector<std::string> arguments;
};

std::optional<Request> ReadRequest(std::span<char*> words) {
  if (words.size() < 2) return std::nullopt;
  Request request{words[1], {}, {}};
  std::size_t i = 2;
  for (; i + 1 < words.size() && std::string_view(words[i]) == "--key"; i += 2) {
    const std::optional<Key> key = FindKey(words[i + 1]);
    if (!key) {
      std::cerr << "page_reference: no such key: '" << words[i + 1] << "'\n";
      return std::nullopt;
    }
    request.keys.push_back(*key);
  }
  if (i >= words.size() || std::string_view(words[i]) != "--") return std::nullopt;
  request.arguments.assign(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
  return request;
}

// The test machine with the report line as the host writes it below the
// page.
class ReferenceMachine : public TestMachine {
 public:
  using TestMachine::TestMachine;
  void ReportRuntimeError(const IoError& error) override {
    TestMachine::ReportRuntimeError(error);
    Machine::ReportRuntimeError(error);
  }
};

std::string QuoteJson(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// The report's one line, without its line end.
std::string ReportLine(const ReferenceMachine& machine) {
  std::string line = machine.StandardError();
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

void WritePageJson(const ReferenceMachine& machine, int exit_code) {
  const TextPage& page = machine.page();
  const VideoSegment& cells = page.Segment(ColourSegment);
  std::string json = "{\"cells\":[";
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    if (i > 0) json += ',';
    json += '[' + std::to_string(cells[i]) + ',' + std::to_string(cells[i + 1]) + ']';
  }
  json += "],\"cursor\":{\"row\":" + std::to_string(page.cursor_row()) +
          ",\"column\":" + std::to_string(page.cursor_column()) +
          ",\"visible\":" + (page.CursorVisible() ? "true" : "false") + "}";
  json += ",\"exitCode\":" + std::to_string(exit_code);
  json += ",\"report\":" + QuoteJson(ReportLine(machine)) + "}\n";
  std::cout << json;
}

// Stands behind the case's keys: a run that reads it wanted one key more.
constexpr Key BeyondTheKeys = ExtendedKey(0xFF);

int RunRequest(const Request& request) {
  std::filesystem::current_path(request.folder);
  ReferenceMachine machine(request.arguments);
  for (const Key& key : request.keys) machine.PushKey(key);
  machine.PushKey(BeyondTheKeys);
  const int exit_code = RunZobrix(machine);
  if (machine.script().keys_left() == 0) {
    std::cerr << "page_reference: the run waited for more keys than the case gives\n";
    return 2;
  }
  if (machine.script().keys_left() > 1) {
    std::cerr << "page_reference: the run left " << machine.script().keys_left() - 1
              << " of the case's keys unread\n";
    return 2;
  }
  WritePageJson(machine, exit_code);
  return 0;
}

}  // namespace
}  // namespace zobrix::tools

int main(int argc, char** argv) {
  const std::optional<zobrix::tools::Request> request =
      zobrix::tools::ReadRequest(std::span<char*>(argv, static_cast<std::size_t>(argc)));
  if (!request) {
    std::cerr << "usage: page_reference FOLDER [--key NAME]... -- [ARGUMENT]...\n";
    return 2;
  }
  return zobrix::tools::RunRequest(*request);
}
