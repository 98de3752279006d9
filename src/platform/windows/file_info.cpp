// DOS attribute bytes and file stamps from what the system reports.
#include "platform/windows/file_info.h"

#include <limits>

namespace zobrix::windows {

namespace {

// The bits DOS reads, which the system keeps at the same places.
constexpr DWORD DosReadBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                              FILE_ATTRIBUTE_ARCHIVE;
// The bits a DOS byte sets.
constexpr DWORD DosSetBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                             FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
// The bits SetFileAttributesW takes that DOS has no say over.
constexpr DWORD KeptBits =
    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// 100-nanosecond ticks from 1601 to 1970.
constexpr std::int64_t UnixEpochTicks = 116'444'736'000'000'000;

// Nanoseconds since 1970 for a count of ticks since 1601, held at the
// limits of the type for times that do not fit.
std::int64_t NanosecondsOfTicks(std::int64_t ticks) {
  constexpr std::int64_t Limit = std::numeric_limits<std::int64_t>::max() / 100;
  const std::int64_t since_1970 = ticks - UnixEpochTicks;
  if (since_1970 > Limit) return std::numeric_limits<std::int64_t>::max();
  if (since_1970 < -Limit) return std::numeric_limits<std::int64_t>::min();
  return since_1970 * 100;
}

std::int64_t TicksOfFileTime(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

}  // namespace

std::uint8_t DosAttributeByte(DWORD win32_attributes) {
  return static_cast<std::uint8_t>(win32_attributes & DosReadBits);
}

Attributes AttributesOfWin32(DWORD win32_attributes) {
  Attributes attributes;
  attributes.byte = DosAttributeByte(win32_attributes);
  attributes.host_mode = win32_attributes == 0 ? FILE_ATTRIBUTE_NORMAL : win32_attributes;
  return attributes;
}

DWORD Win32AttributesToSet(const Attributes& attributes, DWORD current) {
  const DWORD kept = (attributes.host_mode != 0 ? attributes.host_mode : current) & KeptBits;
  const DWORD wanted = (attributes.byte & DosSetBits) | kept;
  return wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
}

FileStamp StampOfHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) return FileStamp{};
  FileStamp stamp;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                         info.nFileSizeLow);
  stamp.modified_ns = NanosecondsOfTicks(TicksOfFileTime(info.ftLastWriteTime));
  FILE_BASIC_INFO basic;
  if (::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
    stamp.changed_ns = NanosecondsOfTicks(basic.ChangeTime.QuadPart);
  } else {
    stamp.changed_ns = stamp.modified_ns;
  }
  return stamp;
}

}  // namespace zobrix::windows
