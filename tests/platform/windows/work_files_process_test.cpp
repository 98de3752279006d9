// Runs in processes of their own: a live run's files stay through every
// clean-up, and once the run has been killed (TerminateProcess) the next
// clean-up removes its work file, its lock and the temporary file its lock
// records.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/windows/scoped_handle.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/work_files.h"
#include "work_files_scratch.h"

namespace zobrix::windows {
namespace {

using testing::Exists;
using testing::ListFolder;
using testing::ReadFile;
using testing::ScratchFolder;
using testing::WriteFile;

std::wstring RunProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
  path.resize(length);
  return path.substr(0, path.rfind(L'\\') + 1) + L"zobrix_work_files_run.exe";
}

// A run in a child process: it holds its lock, has made its work file and
// a recorded temporary file, and lives until killed or its input ends.
class ChildRun {
 public:
  ChildRun(const std::string& work, const std::string& destination) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE output_read = nullptr, output_write = nullptr, input_read = nullptr,
           input_write = nullptr;
    if (!::CreatePipe(&output_read, &output_write, &inherited, 0)) return;
    output_ = ScopedHandle(output_read);
    const ScopedHandle child_output(output_write);
    if (!::CreatePipe(&input_read, &input_write, &inherited, 0)) return;
    input_ = ScopedHandle(input_write);
    const ScopedHandle child_input(input_read);
    ::SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_read;
    startup.hStdOutput = output_write;
    startup.hStdError = output_write;
    PROCESS_INFORMATION process{};
    std::wstring command_line = L"\"" + RunProgramPath() + L"\" \"" + WideFromUtf8(work) +
                                L"\" \"" + WideFromUtf8(destination) + L"\"";
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &process)) {
      return;
    }
    process_ = ScopedHandle(process.hProcess);
    ::CloseHandle(process.hThread);
  }
  ~ChildRun() { Kill(); }

  // The two lines the run writes once its files are there: its work
  // file's path and its temporary file's name.
  std::vector<std::string> ReadLines() {
    std::string text;
    char buffer[512];
    DWORD got = 0;
    while (std::count(text.begin(), text.end(), '\n') < 2 &&
           ::ReadFile(output_.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
      text.append(buffer, got);
    }
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }
  void Kill() {
    if (!process_.valid()) return;
    ::TerminateProcess(process_.get(), 9);
    ::WaitForSingleObject(process_.get(), INFINITE);
    process_.Close();
  }
  bool started() const { return process_.valid(); }

 private:
  ScopedHandle process_;
  ScopedHandle output_;
  ScopedHandle input_;
};

TEST(WindowsWorkFilesProcessTest, KilledRunsFilesGoAtTheNextCleanUpAndNotBefore) {
  ScratchFolder scratch, destination;
  WriteFile(destination.File("game.gb"), "image");
  ChildRun child(scratch.path(), destination.path());
  ASSERT_TRUE(child.started());
  const std::vector<std::string> lines = child.ReadLines();
  ASSERT_EQ(lines.size(), 2u);
  const std::string& child_work_file = lines[0];
  const std::string& temporary = lines[1];
  EXPECT_EQ(ReadFile(child_work_file), "work");
  EXPECT_EQ(ReadFile(destination.File(temporary)), "temporary");

  // This run and the child have work files of their own.
  WindowsWorkFiles run(scratch.path());
  run.HoldLock();
  EXPECT_NE(run.HostPathOfWorkFile(), child_work_file);
  // The child's lock is held while it lives: nothing of it goes.
  const std::vector<std::string> while_alive = ListFolder(scratch.path());
  EXPECT_EQ(while_alive.size(), 3u);
  run.DeleteAbandoned();
  EXPECT_EQ(ListFolder(scratch.path()), while_alive);
  EXPECT_TRUE(Exists(destination.File(temporary)));

  child.Kill();
  run.DeleteAbandoned();
  EXPECT_FALSE(Exists(child_work_file));
  EXPECT_EQ(ListFolder(scratch.path()).size(), 1u) << "only this run's lock";
  EXPECT_EQ(ListFolder(destination.path()), std::vector<std::string>{"game.gb"});
  EXPECT_EQ(ReadFile(destination.File("game.gb")), "image");
}

TEST(WindowsWorkFilesProcessTest, TwoLiveRunsLeaveEachOthersFilesAlone) {
  ScratchFolder scratch, destination;
  ChildRun first(scratch.path(), destination.path());
  ChildRun second(scratch.path(), destination.path());
  const std::vector<std::string> first_lines = first.ReadLines();
  const std::vector<std::string> second_lines = second.ReadLines();
  ASSERT_EQ(first_lines.size(), 2u);
  ASSERT_EQ(second_lines.size(), 2u);
  EXPECT_NE(first_lines[0], second_lines[0]);
  EXPECT_NE(first_lines[1], second_lines[1]);
  WindowsWorkFiles cleaner(scratch.path());
  cleaner.DeleteAbandoned();
  EXPECT_EQ(ListFolder(scratch.path()).size(), 4u);
  EXPECT_EQ(ListFolder(destination.path()).size(), 2u);
  second.Kill();
  cleaner.DeleteAbandoned();
  EXPECT_TRUE(Exists(first_lines[0]));
  EXPECT_TRUE(Exists(destination.File(first_lines[1])));
  EXPECT_FALSE(Exists(second_lines[0]));
  EXPECT_FALSE(Exists(destination.File(second_lines[1])));
}

}  // namespace
}  // namespace zobrix::windows
