// ZOBRIX: one command on Game Boy ROM image files, then back to the shell.
#include "platform/host_machine.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
  std::unique_ptr<zobrix::Machine> machine = zobrix::MakeHostMachine(argc, argv);
  return zobrix::RunZobrix(*machine);
}
