// What a failing host call was doing: it decides the DOS error of a system
// error that has no DOS meaning of its own.
#pragma once

#include <cstdint>

#include "platform/dos/dos_errors.h"

namespace zobrix {

enum class HostOperation : std::uint8_t { Open, Create, Read, Write, Delete, Rename };

// Reads and writes fail with the disk errors, everything else with
// "access denied".
inline DosError DefaultErrorFor(HostOperation operation) {
  if (operation == HostOperation::Read) return DosError::DiskReadError;
  if (operation == HostOperation::Write) return DosError::DiskWriteError;
  return DosError::AccessDenied;
}

// A fault of the device is a read error when reading or opening, else a
// write error.
inline DosError DeviceFaultErrorFor(HostOperation operation) {
  const bool reading = operation == HostOperation::Read || operation == HostOperation::Open;
  return reading ? DosError::DiskReadError : DosError::DiskWriteError;
}

// Out of descriptors or handles, a quiet test cannot know whether a file
// is there: the run ends with the report (too many open files) instead of
// taking the file for missing.
inline void RethrowIfOutOfFiles(const IoError& error) {
  if (error.error() == DosError::TooManyOpenFiles) throw error;
}

}  // namespace zobrix
