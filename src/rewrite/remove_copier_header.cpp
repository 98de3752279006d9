// The remove command: drops the first 512 bytes of a headered image through
// the work file, with the progress meter.
#include "rewrite/remove_copier_header.h"

#include <algorithm>
#include <string>

#include "cartridge/rom_classification.h"
#include "rewrite/command_input.h"
#include "rewrite/header_change.h"
#include "shell/command_frame.h"
#include "shell/screen.h"

namespace zobrix {

namespace {

constexpr std::string_view WorkingLabel = "Removing Smart Card Header...";
constexpr std::string_view RefusalLabel = "No Smart Card Header Found";
constexpr std::string_view SuccessLabel = "Smart Card Header successfully removed";

}  // namespace

bool IsHeaderedFileSize(std::uint32_t size) {
  return std::find(HeaderedFileSizes.begin(), HeaderedFileSizes.end(), size) !=
         HeaderedFileSizes.end();
}

void RemoveCopierHeader(Session& session) {
  const std::string path = session.Argument(2);
  // One open for the whole run, locked until the commit: the size that
  // decides is the size of the file that pass 1 copies.
  CommandInput input = StartCommand(session, AsksForHelp(path), HelpPage::RemoveHeader, path, [&] {
    RefuseReservedNames(session.machine, {path});
    return OpenCommandInput(session.machine, path, LockWait::Wait);
  });
  if (!IsHeaderedFileSize(InputSize32(input))) {
    RefuseHeaderChange(session, UsageScreenImage(), RefusalLabel);
  }
  // The meter starts at a count of 1.
  ChangeCopierHeader(
      session, input,
      HeaderChange{UsageScreenImage(), true, WorkingLabel, SuccessLabel, 1, {}, CopierHeaderSize});
}

}  // namespace zobrix
