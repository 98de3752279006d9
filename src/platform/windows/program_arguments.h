// The program's arguments, in UTF-8, from the system's wide command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zobrix::windows {

// The arguments of a command line as the system splits it (quotes and
// backslashes by the rules of CommandLineToArgvW), each in UTF-8; the
// first is the program's name.
std::vector<std::string> SplitCommandLine(std::wstring_view command_line);

// This process's arguments, from its command line (GetCommandLineW).
std::vector<std::string> ProgramArguments();

}  // namespace zobrix::windows
