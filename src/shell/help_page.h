// The names of the help pages: one per command and one about the help system.
#pragma once

namespace zobrix {

enum class HelpPage {
  Information,
  RemoveHeader,
  AddHeader,
  IpsPatch,
  ChecksumRepair,
  Listing,
  HelpSystem,
  RenameTitle,
};

}  // namespace zobrix
