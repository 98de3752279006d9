// The host machine in the page: the browser's files, the page's screen and
// keys; reports go to standard error, which the page shows below the screen.
#include "platform/host_machine.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/web/display.h"
#include "platform/web/file_system.h"
#include "platform/web/keys.h"

namespace zobrix {

namespace {

class HostMachine : public Machine {
 public:
  using Machine::Machine;

 protected:
  void WriteStandardError(std::string_view line) override {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
};

}  // namespace

// The page gives every run its standard streams.
void OpenClosedStandardDescriptors() {}

void EndHostRun() {}

std::unique_ptr<Machine> MakeHostMachine(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return std::make_unique<HostMachine>(std::move(arguments), std::make_unique<web::WebFileSystem>(),
                                       std::make_unique<web::WebDisplay>(),
                                       std::make_unique<web::WebKeys>());
}

}  // namespace zobrix
