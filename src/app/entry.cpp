#include "app/entry.h"

#include <array>
#include <exception>
#include <string>
#include <string_view>

#include "shell/command_frame.h"
#include "shell/help_pages.h"
#include "shell/program_end.h"
#include "shell/screen.h"
#include "text/text_helpers.h"

#include "report/create_listing.h"
#include "report/show_information.h"
#include "rewrite/add_copier_header.h"
#include "rewrite/apply_ips_patch.h"
#include "rewrite/remove_copier_header.h"
#include "rewrite/rename_rom_title.h"
#include "rewrite/repair_checksum.h"

namespace zobrix {

namespace {

// The exit code of a run that ends on an error nothing in the program
// expects (sysexits' EX_SOFTWARE).
constexpr int InternalErrorExitCode = 70;

struct Command {
  std::string_view word;  // argument 1, upper-cased
  void (*procedure)(Session&);
};

// The command words; a help switch in place of one shows the help index.
constexpr std::array<Command, 7> CommandTable = {{
    {"I", ShowInformation},
    {"R", RemoveCopierHeader},
    {"A", AddCopierHeader},
    {"P", ApplyIpsPatch},
    {"E", RenameRomTitle},
    {"C", RepairChecksum},
    {"L", CreateListing},
}};

// The usage screen image, cursor at column 1, row 20.
void ShowUsageScreen(Session& session) {
  ShowScreenImage(session.machine, UsageScreenImage());
  session.machine.MoveCursor(1, 20);
}

void Dispatch(Session& session) {
  const std::string argument = session.Argument(1);
  if (argument.empty()) {
    ResetDisplay(session);
    ShowUsageScreen(session);
    return;
  }
  const std::string word = UpperCase(argument);
  if (IsHelpSwitch(word)) ShowHelpIndex(session);
  for (const Command& command : CommandTable) {
    if (word == command.word) {
      command.procedure(session);
      return;
    }
  }
  ShowUsageScreen(session);
}

}  // namespace

int RunZobrix(Machine& machine) {
  Session session{machine};
  int exit_code = 0;
  try {
    Dispatch(session);
    EndProgram(session);
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  } catch (const IoError& error) {
    machine.Finish();
    machine.ReportRuntimeError(error);
    return static_cast<int>(error.error());
  } catch (const std::exception& error) {
    // Nothing the program expects (out of memory, say): the terminal is
    // still restored and the reason named.
    machine.Finish();
    machine.ReportInternalError(error.what());
    return InternalErrorExitCode;
  }
  machine.Finish();
  return exit_code;
}

}  // namespace zobrix
