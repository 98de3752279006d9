// Writes what the CD-ROM probe reports, "first=N count=N", for the test
// that gives a Wine prefix of its own CD-ROM drives.
#include <cstdio>

#include "platform/windows/drives.h"

int main() {
  const zobrix::CdromDrives drives = zobrix::windows::QueryWindowsCdromDrives();
  std::printf("first=%d count=%d\n", drives.first, drives.count);
  return 0;
}
