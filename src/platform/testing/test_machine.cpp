// The test machine: a private work drive, an in-memory page, scripted keys.
#include "platform/testing/test_machine.h"

#include <stdlib.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/testing/tree_removal.h"

namespace zobrix {

namespace {

std::string MakeWorkDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zobrix-drive-c-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a work drive");
  return pattern;
}

}  // namespace

// The raw pointers stay valid: the machine owns what they point to.
TestMachine::TestMachine(std::vector<std::string> arguments, posix::SysCalls& sys)
    : TestMachine(std::move(arguments), sys, std::make_unique<ScriptedKeys>(),
                  std::make_unique<NullDisplay>()) {}

TestMachine::TestMachine(std::vector<std::string> arguments, posix::SysCalls& sys,
                         std::unique_ptr<ScriptedKeys> keys, std::unique_ptr<NullDisplay> display)
    : Machine(std::move(arguments),
              std::make_unique<posix::PosixFileSystem>(
                  std::make_unique<posix::DriveTable>(
                      MakeWorkDirectory(), posix::DriveTable::Detection::AssignedOnly, sys),
                  sys),
              std::move(display), std::move(keys)) {
  files_ = static_cast<posix::PosixFileSystem*>(&Machine::files());
  script_ = static_cast<ScriptedKeys*>(&Machine::keys());
  null_display_ = static_cast<NullDisplay*>(&Machine::display());
}

TestMachine::~TestMachine() {
  RemoveTree(drives().WorkDirectory());
}

void TestMachine::SetBiosData(std::uint8_t video_mode, std::uint8_t columns) {
  mutable_page().SetBiosData(video_mode, columns);
}

std::string TestMachine::RowText(int row) const {
  return TextAt(1, row, PageColumns);
}

std::string TestMachine::TextAt(int column, int row, int length) const {
  std::string text;
  for (int i = 0; i < length && column + i <= PageColumns; ++i) {
    text.push_back(static_cast<char>(page().CharAt(column + i, row)));
  }
  return text;
}

void TestMachine::ReportInternalError(std::string_view what) {
  internal_error_report_ = what;
}

void TestMachine::ReportRuntimeError(const IoError& error) {
  runtime_error_report_ = std::to_string(static_cast<int>(error.error())) + " " + error.path() +
                          ": " + error.host_reason();
}

}  // namespace zobrix
