// The listing's progress counters, which make its passes fill one bar.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine.h"

namespace zobrix {

// The three counters that let the classification, record and writing
// passes fill one bar from 0 to 100 percent: total starts at three steps
// per file found, gives back two for each file that is no image, and
// climbs towards limit during the record pass.
struct ListingProgress {
  std::int64_t done = 0;
  std::int64_t total = 0;
  std::int64_t limit = 0;
  // What the meter shows since its last drawing (no percentage: not drawn
  // yet): a step that changes neither leaves the page as it is.
  std::int32_t shown_percent = -1;
  std::string_view shown_label = {};
};

inline constexpr std::string_view SearchingLabel = "Searching for Gameboy ROMS";
inline constexpr std::string_view WritingLabel = "Writing Gameboy Files";

// done / total * 100, rounded half away from zero; a total that files
// vanishing between the passes brought to 0 or below reads as 100.
std::uint16_t ListingPercent(const ListingProgress& progress);
// Draws the meter below the sort prompt with the percentage and the label,
// unless it shows them already.
void ShowListingProgress(Machine& machine, ListingProgress& progress, std::string_view label);

}  // namespace zobrix
