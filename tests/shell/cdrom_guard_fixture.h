// The CD-ROM write guard's tests share a folder that may stand for the
// CD-ROM drive.
#pragma once

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace zobrix {

class CdromGuardTest : public ::testing::Test {
 protected:
  testing::TempDir cdrom_;
};

}  // namespace zobrix
