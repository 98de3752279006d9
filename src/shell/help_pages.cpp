// The help pages: fixed text written through the console over the help frame.
#include "shell/help_pages.h"

#include "shell/help_page_texts.h"
#include "shell/program_end.h"
#include "shell/screen.h"
#include "shell/screens/screen_image.h"

namespace zobrix {
namespace {

constexpr int TitleRow = 9;
constexpr std::string_view ExampleLabel = " Example:";

void WriteExample(Machine& machine, const HelpPageText& text) {
  machine.SetForeground(colour::LightGreen);
  machine.Write(ExampleLabel);
  machine.SetForeground(colour::LightGrey);
  if (text.form == ExampleForm::Block) {
    machine.WriteLine();
    for (std::string_view line : text.example()) machine.WriteLine(line);
    return;
  }
  machine.Write(text.example().front());
  if (text.form == ExampleForm::SameLine) {
    machine.WriteLine();
  } else {
    machine.MoveCursor(1, machine.CursorRow() + 1);
  }
}

}  // namespace

// Only the foreground colour is set: the text takes the background the
// console has, while cells the text does not reach keep the frame's own.
void ShowHelpPage(Session& session, HelpPage page) {
  Machine& machine = session.machine;
  const HelpPageText& text = HelpPageTextOf(page);

  machine.ClearScreen();
  ShowScreenImage(machine, HelpFrameImage());

  machine.SetForeground(colour::LightGreen);
  machine.MoveCursor(1, TitleRow);
  machine.WriteLine(text.title());
  machine.WriteLine();  // the row under the title stays empty

  machine.SetForeground(colour::LightGrey);
  for (std::string_view line : text.body()) machine.WriteLine(line);
  machine.WriteLine();  // the row under the body stays empty

  WriteExample(machine, text);
  EndProgram(session);
}

void ShowHelpIndex(Session& session) {
  ResetDisplay(session);
  ShowHelpPage(session, HelpPage::HelpSystem);
}

}  // namespace zobrix
