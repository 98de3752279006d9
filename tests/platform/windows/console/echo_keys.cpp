// Writes the DOS key of every console key event to a file, one a line
// ("C 61" for a character, "E 48" for an extended key), until the key q.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "platform/windows/console_keys.h"
#include "platform/windows/console_modes.h"

namespace {

// Closes the file when it goes.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::unique_ptr<std::FILE, FileCloser> log(std::fopen(argv[1], "wb"));
  if (!log) return 1;
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  zobrix::windows::ConsoleModes modes(input, ::GetStdHandle(STD_OUTPUT_HANDLE));
  // Keys one by one, without echo; Ctrl+C still ends the program.
  if (!::SetConsoleMode(input, ENABLE_PROCESSED_INPUT)) return 1;
  std::fputs("ready\n", log.get());
  std::fflush(log.get());
  INPUT_RECORD record;
  DWORD count = 0;
  while (::ReadConsoleInputW(input, &record, 1, &count) && count == 1) {
    if (record.EventType != KEY_EVENT) continue;
    const std::optional<zobrix::Key> key =
        zobrix::windows::KeyFromConsoleEvent(record.Event.KeyEvent);
    if (!key) continue;
    std::fprintf(log.get(), "%c %02X\n", key->extended ? 'E' : 'C', key->code);
    std::fflush(log.get());
    if (!key->extended && key->code == 'q') return 0;
  }
  return 1;
}
