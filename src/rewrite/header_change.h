// The run that the add and remove commands share: the refusal screen, the
// working screen with its meter, the copy through the work file and the
// commit over the input.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "rewrite/command_input.h"
#include "shell/screens/screen_image.h"
#include "shell/session.h"

namespace zobrix {

// What the two commands differ in.
struct HeaderChange {
  const ScreenImage& head;         // the head over the working screen
  bool hides_cursor;               // while the meter runs
  std::string_view working_label;  // followed by the file's name
  std::string_view success_label;
  std::uint64_t counted_at_start;        // the meter's count before the first block
  std::span<const std::uint8_t> header;  // written in front of the image
  std::uint32_t image_start;             // where the copy of the input starts
};

// The refusal: the head, and the meter at 0 with the label; ends the
// program.
[[noreturn]] void RefuseHeaderChange(Session& session, const ScreenImage& head,
                                     std::string_view label);

// Writes the header and the input from image_start into the work file and
// commits it over the input; the meter counts both passes' blocks against
// twice the input's size.
void ChangeCopierHeader(Session& session, CommandInput& input, const HeaderChange& change);

}  // namespace zobrix
