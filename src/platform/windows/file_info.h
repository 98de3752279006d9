// A file's attributes and stamp as the system reports them, in DOS terms.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/files/file_types.h"

namespace zobrix::windows {

// The attribute byte DOS reads for a file with these attributes: read-only,
// hidden, system, directory and archive, the same bits as the system's.
std::uint8_t DosAttributeByte(DWORD win32_attributes);

// The attributes of a file with these system attributes. host_mode holds the
// system's attribute word itself (never 0: a file without attributes reads
// as FILE_ATTRIBUTE_NORMAL), so that a saved Attributes restored gives the
// file its old byte and its old temporary, offline and not-content-indexed
// bits back, even on a new file such as a replacement.
Attributes AttributesOfWin32(DWORD win32_attributes);

// What SetFileAttributesW gets for attributes on a file whose attributes are
// now `current`: read-only, hidden, system and archive from the byte;
// temporary, offline and not-content-indexed, which DOS has no say over,
// from host_mode when it was saved, else from `current`;
// FILE_ATTRIBUTE_NORMAL when none of them is set.
DWORD Win32AttributesToSet(const Attributes& attributes, DWORD current);

// The stamp of an open file: volume serial number, file index, size, last
// write time and change time (nanoseconds since 1970). Unknown when the
// system cannot tell.
FileStamp StampOfHandle(HANDLE file);

}  // namespace zobrix::windows
