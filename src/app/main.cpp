// ZOBRIX: one command on Game Boy ROM image files, then back to the shell.
#include "app/entry.h"
#include "platform/host_machine.h"

int main(int argc, char** argv) {
  // Before anything opens a file: a closed standard descriptor must not be
  // taken by one.
  zobrix::OpenClosedStandardDescriptors();
  // The machine goes with the run: the host's last word comes after it.
  const int exit_code = zobrix::RunZobrix(*zobrix::MakeHostMachine(argc, argv));
  zobrix::EndHostRun();
  return exit_code;
}
