// Text-screen output: direct writes into video memory, the cursor shapes,
// and copies of the screen images.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine.h"
#include "shell/screens/screen_image.h"

namespace zobrix {

// Colours of the text-mode palette that the screens use.
namespace colour {
constexpr std::uint8_t Black = 0;
constexpr std::uint8_t Green = 2;
constexpr std::uint8_t LightGrey = 7;
constexpr std::uint8_t DarkGrey = 8;
constexpr std::uint8_t LightGreen = 10;
constexpr std::uint8_t White = 15;
}  // namespace colour

// Writes text as cells at a 1-based column and row, into the segment and
// with the column count that the BIOS data give; no clipping, the cursor
// does not move and the console colours stay.
void WriteAt(Machine& machine, int column, int row, std::string_view text, std::uint8_t foreground,
             std::uint8_t background);
// Console output of text with a colour digit under each character (as in
// the screen images), written in runs of one foreground colour.
void WriteInColours(Machine& machine, std::string_view text, std::string_view colours);
void CursorOn(Machine& machine);
void CursorOff(Machine& machine);
// The whole image into the colour page.
void ShowScreenImage(Machine& machine, const ScreenImage& image);
// Rows 1-6 and the first 33 cells of row 7 (the first 1026 bytes).
void ShowScreenHead(Machine& machine, const ScreenImage& image);

}  // namespace zobrix
