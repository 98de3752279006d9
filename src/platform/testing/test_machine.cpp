#include "platform/testing/test_machine.h"

namespace zobrix {

// The raw pointers stay valid: the machine owns what they point to. The
// drives are made first (a base before Machine), so the file layer can be
// taken from them.
TestMachine::TestMachine(std::vector<std::string> arguments, std::unique_ptr<TestDrives> drives)
    : TestDrivesHolder{std::move(drives)},
      Machine(std::move(arguments), test_drives->TakeFileSystem(), std::make_unique<NullDisplay>(),
              std::make_unique<ScriptedKeys>()) {
  script_ = static_cast<ScriptedKeys*>(&Machine::keys());
  null_display_ = static_cast<NullDisplay*>(&Machine::display());
}

// The file layer goes with Machine; the drives, and the work folder with
// them, after it.
TestMachine::~TestMachine() = default;

// Stops at the right edge: 10 characters from column 75 give 6. The row is not checked.
std::string TestMachine::TextAt(int column, int row, int length) const {
  std::string text;
  for (int i = 0; i < length && column + i <= PageColumns; ++i) {
    text.push_back(static_cast<char>(page().CharAt(column + i, row)));
  }
  return text;
}

void TestMachine::ReportRuntimeError(const IoError& error) {
  runtime_error_report_ = std::to_string(static_cast<int>(error.error())) + " " + error.path() +
                          ": " + error.host_reason();
}

}  // namespace zobrix
