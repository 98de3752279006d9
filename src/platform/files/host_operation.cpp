// The DOS error of a host failure without a DOS meaning of its own.
#include "platform/files/host_operation.h"

namespace zobrix {

DosError DefaultErrorFor(HostOperation operation) {
  if (operation == HostOperation::Read) return DosError::DiskReadError;
  if (operation == HostOperation::Write) return DosError::DiskWriteError;
  return DosError::AccessDenied;
}

DosError DeviceFaultErrorFor(HostOperation operation) {
  const bool reading = operation == HostOperation::Read || operation == HostOperation::Open;
  return reading ? DosError::DiskReadError : DosError::DiskWriteError;
}

}  // namespace zobrix
