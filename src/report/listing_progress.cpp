#include "report/listing_progress.h"

#include <cstdint>

#include "shell/progress_meter.h"

namespace zobrix {

namespace {

constexpr int MeterColumn = 1;
constexpr int MeterRow = 11;

}  // namespace

std::uint16_t ListingPercent(const ListingProgress& progress) {
  if (progress.total <= 0 || progress.done < 0) return 100;
  return ProgressPercent(static_cast<std::uint64_t>(progress.done),
                         static_cast<std::uint64_t>(progress.total));
}

void ShowListingProgress(Machine& machine, ListingProgress& progress, std::string_view label) {
  // Thousands of steps share each percentage; the meter's rows are drawn
  // by nothing else while the passes run.
  const std::uint16_t percent = ListingPercent(progress);
  if (percent == progress.shown_percent && label == progress.shown_label) return;
  ShowProgressMeter(machine, MeterColumn, MeterRow, percent, label);
  progress.shown_percent = percent;
  progress.shown_label = label;
}

}  // namespace zobrix
