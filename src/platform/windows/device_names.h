// Paths that the system takes for devices, not for files on a volume.
#pragma once

#include <string>

namespace zobrix::windows {

// True when the system takes the path for a device: a DOS device name
// (NUL, CON, PRN, AUX, COM1-9, LPT1-9) by the system's own rules (any
// letter case, an extension, a folder before it), or a path in the device
// namespace (\\.\ or \\?\) that leads to no folder of a drive, a share or
// a volume, such as \\.\NUL or \\.\COM1.
bool NamesDevice(const std::wstring& path);

}  // namespace zobrix::windows
