// The test machine with the run's reports written to standard error as the
// user reads them, for the tests that check their exact words.
#pragma once

#include <string_view>

#include "platform/testing/test_machine.h"

namespace zobrix::testing {

class ReportingTestMachine : public TestMachine {
 public:
  using TestMachine::TestMachine;
  void ReportRuntimeError(const IoError& error) override { Machine::ReportRuntimeError(error); }
  void ReportInternalError(std::string_view what) override { Machine::ReportInternalError(what); }
};

}  // namespace zobrix::testing
