// Splitting the wide command line into UTF-8 arguments.
#include "platform/windows/program_arguments.h"

#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <memory>

#include "platform/windows/wide_text.h"

namespace zobrix::windows {

namespace {

struct LocalMemoryRelease {
  void operator()(LPWSTR* memory) const { ::LocalFree(memory); }
};

}  // namespace

std::vector<std::string> SplitCommandLine(std::wstring_view command_line) {
  // An empty command line would give the path of this process instead.
  if (command_line.empty()) return {};
  const std::wstring terminated(command_line);
  int count = 0;
  const std::unique_ptr<LPWSTR, LocalMemoryRelease> words(
      ::CommandLineToArgvW(terminated.c_str(), &count));
  std::vector<std::string> arguments;
  if (!words) return arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(words.get()[i]));
  return arguments;
}

std::vector<std::string> ProgramArguments() {
  return SplitCommandLine(::GetCommandLineW());
}

}  // namespace zobrix::windows
