// ZOBRIX: one command on Game Boy ROM image files, then back to the shell.
#include "app/entry.h"
#include "platform/posix/host_machine.h"

int main(int argc, char** argv) {
  // Before anything opens a file: a closed standard descriptor must not be
  // taken by one.
  zobrix::OpenClosedStandardDescriptors();
  std::unique_ptr<zobrix::Machine> machine = zobrix::MakeHostMachine(argc, argv);
  return zobrix::RunZobrix(*machine);
}
