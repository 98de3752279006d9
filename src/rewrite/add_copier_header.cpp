// The add command: writes a copier header and the unchanged image into the
// work file, then commits it over the input, with the progress meter.
#include "rewrite/add_copier_header.h"

#include <algorithm>
#include <array>
#include <string>

#include "cartridge/rom_classification.h"
#include "rewrite/command_input.h"
#include "rewrite/header_change.h"
#include "shell/command_frame.h"
#include "shell/screen.h"

namespace zobrix {

namespace {

constexpr std::string_view WorkingLabel = "Adding Smart Card Header...";
constexpr std::string_view RefusalLabel = "Smart Card Header already exists";
constexpr std::string_view SuccessLabel = "Smart Card Header added successfully";

// Images from this size on (and below the next step) get this value.
struct SizeStep {
  std::uint32_t from_size;
  std::uint8_t blocks;
};
constexpr std::array<SizeStep, 6> SizeIn8KBlockSteps = {{
    {1048576, 0x00},
    {524288, 0x40},
    {262144, 0x20},
    {131072, 0x10},
    {65536, 0x08},
    {0, 0x04},
}};
static_assert(SizeIn8KBlockSteps.back().from_size == 0, "one step must hold for every size");

}  // namespace

std::uint8_t SizeIn8KBlocks(std::uint32_t image_size) {
  return std::find_if(SizeIn8KBlockSteps.begin(), SizeIn8KBlockSteps.end(),
                      [image_size](const SizeStep& step) { return image_size >= step.from_size; })
      ->blocks;
}

CopierHeader BuildCopierHeader(std::uint32_t image_size) {
  CopierHeader header{};
  header[0] = SizeIn8KBlocks(image_size);
  return header;
}

void AddCopierHeader(Session& session) {
  const std::string path = session.Argument(2);
  CommandInput input = StartCommand(session, AsksForHelp(path), HelpPage::AddHeader, path, [&] {
    RefuseReservedNames(session.machine, {path});
    return OpenCommandInput(session.machine, path, LockWait::Wait);
  });
  if (ClassifyInput(input) != RomKind::Plain) {
    RefuseHeaderChange(session, HelpFrameImage(), RefusalLabel);
  }
  const CopierHeader header = BuildCopierHeader(InputSize32(input));
  ChangeCopierHeader(
      session, input,
      HeaderChange{HelpFrameImage(), false, WorkingLabel, SuccessLabel, 0, header, 0});
}

}  // namespace zobrix
