/*
 * Turns a DOS error number into its wording by a table search, and builds from it the one-line
 * message that an IoError carries as its what() text.
 */
#include "platform/dos/dos_errors.h"

#include <array>
#include <utility>

namespace zobrix {

namespace {

struct DosErrorText {
  DosError error;
  std::string_view text;
};

// The count must match the rows: a spare element would be zero-filled and give error number 0 an
// empty text.
constexpr std::array<DosErrorText, 8> DosErrorTexts = {{
    {DosError::FileNotFound, "file not found"},
    {DosError::PathNotFound, "path not found"},
    {DosError::TooManyOpenFiles, "too many open files"},
    {DosError::AccessDenied, "access denied"},
    {DosError::DiskReadError, "disk read error"},
    {DosError::DiskWriteError, "disk write error"},
    {DosError::FileNotOpen, "file not open"},
    {DosError::DiskWriteProtected, "disk is write-protected"},
}};

std::string ComposeMessage(DosError error, const std::string& path,
                           const std::string& host_reason) {
  // Error 5 on path A.GB with reason "busy" gives "error 5 (access denied) on A.GB: busy"; an
  // empty path or reason drops its part.
  std::string message = "error " + std::to_string(static_cast<int>(error)) + " (" +
                        std::string(DescribeDosError(error)) + ")";
  if (!path.empty()) message += " on " + path;
  if (!host_reason.empty()) message += ": " + host_reason;
  return message;
}

}  // namespace

std::string_view DescribeDosError(DosError error) {
  for (const DosErrorText& entry : DosErrorTexts) {
    if (entry.error == error) return entry.text;
  }
  return "unknown error";
}

// The base class is initialized first, so the message is composed before path and host_reason are
// moved from.
IoError::IoError(DosError error, std::string path, std::string host_reason)
    : std::runtime_error(ComposeMessage(error, path, host_reason)),
      error_(error),
      path_(std::move(path)),
      host_reason_(std::move(host_reason)) {}

}  // namespace zobrix
