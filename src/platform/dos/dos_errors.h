// DOS error numbers and the I/O error that ends a run with one of them.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace zobrix {

// DOS error numbers named by the run-time error report; each is also the
// exit code of a run that ends with that report.
enum class DosError : int {
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  DiskReadError = 100,
  DiskWriteError = 101,
  FileNotOpen = 103,
  DiskWriteProtected = 150,
};

// The DOS wording of an error number, e.g. "access denied".
std::string_view DescribeDosError(DosError error);

// A failing file operation that the program does not test quietly. It
// unwinds to the entry, which restores the terminal and prints the report.
class IoError : public std::runtime_error {
 public:
  IoError(DosError error, std::string path, std::string host_reason);
  DosError error() const { return error_; }
  const std::string& path() const { return path_; }
  const std::string& host_reason() const { return host_reason_; }

 private:
  DosError error_;
  std::string path_;
  std::string host_reason_;
};

}  // namespace zobrix
