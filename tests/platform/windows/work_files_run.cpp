// A run that holds its lock, has made its work file and has noted a
// temporary file (and made it), then waits until its input ends or it is
// killed: the other side of the tests of runs at the same time.
// Arguments: the work folder, the folder of the temporary file. Writes the
// host path of its work file and the temporary file's name, one a line.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/windows/program_arguments.h"
#include "platform/windows/random_token.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/work_files.h"

namespace {

bool MakeFile(const std::string& path, const std::string& content) {
  HANDLE file = ::CreateFileW(zobrix::windows::WideFromUtf8(path).c_str(), GENERIC_WRITE, 0,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool whole =
      ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr) != 0 &&
      wrote == content.size();
  ::CloseHandle(file);
  return whole;
}

bool WriteOut(const std::string& text) {
  DWORD wrote = 0;
  return ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(),
                     static_cast<DWORD>(text.size()), &wrote, nullptr) != 0 &&
         wrote == text.size();
}

}  // namespace

int main() {
  const std::vector<std::string> arguments = zobrix::windows::ProgramArguments();
  if (arguments.size() != 3) return 2;
  try {
    zobrix::windows::WindowsWorkFiles work_files(arguments[1]);
    work_files.HoldLock();
    const std::string work_file = work_files.HostPathOfWorkFile();
    const std::string name = zobrix::windows::MakeTemporaryFileName();
    work_files.NoteTemporaryFile(arguments[2], name);
    if (!MakeFile(work_file, "work") || !MakeFile(arguments[2] + "\\" + name, "temporary") ||
        !WriteOut(work_file + "\n" + name + "\n")) {
      return 3;
    }
    char byte = 0;
    DWORD got = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got > 0) {
    }
  } catch (const zobrix::IoError&) {
    return 4;
  }
  return 0;
}
