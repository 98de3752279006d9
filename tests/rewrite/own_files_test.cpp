// The files a run keeps for itself on the work drive: no name the user
// gives is taken for one of them, on every host. The names of drive C:
// of the POSIX drive table, and every ending removing the run's own files:
// own_files_posix_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rewrite/own_files_fixture.h"

namespace zobrix::testing {
namespace {

// The work file under its own name on every host's work drive, and a run's
// own file named as a host path into the work folder.
std::vector<ReservedCase> ReservedCases() {
  const std::string bare = "C:\\" + BareWorkFileName;
  return {
      {"OutputUnderTheWorkFilesOwnName", {"c", "{dir}/g.gb", bare}, PlantNothing},
      {"OutputUnderTheWorkFilesNameInSmallLetters",
       {"c", "{dir}/g.gb", "c:\\zobrix\xFF\xFF.$$$"},
       PlantNothing},
      {"OutputAsAHostPathIntoTheWorkFolder",
       {"c", "{dir}/g.gb", "{work}/" + LockName},
       PlantNothing},
      {"IpsRom", {"p", "{dir}/fix.ips", bare}, PlantNothing},
      {"RenameTheWorkFile", {"e", bare}, PlantNothing},
  };
}

class ReservedNameTest : public ::testing::TestWithParam<ReservedCase> {};

TEST_P(ReservedNameTest, IsRefusedBeforeAnyWork) {
  ExpectRefusedBeforeAnyWork(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, ReservedNameTest, ::testing::ValuesIn(ReservedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zobrix::testing
