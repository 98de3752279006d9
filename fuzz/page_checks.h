// Checks that a text page reaches a pipe and a terminal only as glyphs:
// shared by the fuzz targets that run whole commands.
#pragma once

#include <string>

#include "fuzz_support.h"
#include "platform/cp437.h"
#include "platform/pipe_display.h"
#include "platform/terminal_display.h"
#include "platform/text_page.h"
#include "support/terminal_screen.h"

namespace zobrix::fuzz {

// The pipe text holds glyphs and line ends only; the terminal bytes, drawn
// from scratch and finished, are glyphs and our own sequences only, and
// leave every cell showing the glyph of its byte, the cursor where the
// page has it and the colours reset.
inline void RequirePageShownAsGlyphs(const TextPage& page) {
  const std::string problem = testing::FindNonGlyphBytes(RenderPageAsText(page));
  Require(problem.empty(), "pipe output holds a non-glyph byte", problem);

  for (ColourMode mode : {ColourMode::Ansi16, ColourMode::TrueColour, ColourMode::None}) {
    TerminalRenderer renderer(mode, TerminalSize{});
    testing::TerminalScreen screen;
    screen.Feed(renderer.RenderTakeover(page));
    screen.Feed(renderer.RenderFinish(page));
    Require(screen.problem().empty(), "terminal output holds a non-glyph byte", screen.problem());
    Require(screen.scrolls() == 0, "terminal output scrolled the screen");
    for (int row = 1; row <= PageRows; ++row) {
      for (int column = 1; column <= PageColumns; ++column) {
        const std::uint8_t byte = page.CharAt(column, row);
        const std::string expected(IsBlankGlyph(byte) ? " " : Cp437Glyph(byte));
        if (screen.Glyph(column, row) != expected) {
          Fail("terminal cell differs from the page",
               std::to_string(column) + "," + std::to_string(row));
        }
      }
    }
    Require(screen.cursor_column() == page.cursor_column() && screen.cursor_row() == page.cursor_row(),
            "terminal cursor is not where the page has it");
    Require(screen.cursor_visible() == page.CursorVisible(), "terminal cursor visibility differs");
    Require(screen.colours_reset(), "terminal colours are not reset at the end");
    Require(screen.line_wrap(), "line wrap is left off");
  }
}

}  // namespace zobrix::fuzz
