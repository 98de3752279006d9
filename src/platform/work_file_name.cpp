// Matching a name against the work file's DOS name.
#include "platform/work_file_name.h"

#include "platform/ascii_case.h"

namespace zobrix {

bool IsWorkFileDosName(std::string_view dos_file_name) {
  if (dos_file_name.size() != WorkFileDosName.size()) return false;
  for (std::size_t i = 0; i < dos_file_name.size(); ++i) {
    if (UpperCaseLetter(dos_file_name[i]) != WorkFileDosName[i]) return false;
  }
  return true;
}

}  // namespace zobrix
