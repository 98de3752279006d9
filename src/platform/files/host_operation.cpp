// The DOS error of a host failure without a DOS meaning of its own.
#include "platform/files/host_operation.h"

namespace zobrix {

DosError DefaultErrorFor(HostOperation operation) {
  switch (operation) {
    case HostOperation::Read:
      return DosError::DiskReadError;
    case HostOperation::Write:
      return DosError::DiskWriteError;
    case HostOperation::Open:
    case HostOperation::Create:
    case HostOperation::Delete:
    case HostOperation::Rename:
      return DosError::AccessDenied;
  }
  return DosError::AccessDenied;
}

DosError DeviceFaultErrorFor(HostOperation operation) {
  const bool reading = operation == HostOperation::Read || operation == HostOperation::Open;
  return reading ? DosError::DiskReadError : DosError::DiskWriteError;
}

}  // namespace zobrix
