// The faults of the commands' reads of an image's header, shared by the
// commands that rewrite an image and those that report on it.
#pragma once

namespace zobrix {

// The reason of the disk read error for an image whose file ends before
// a header field that a command reads (possible behind a copier header).
inline constexpr const char* FileEndsInsideHeaderReason =
    "the file ends inside the cartridge header";

}  // namespace zobrix
