// The reports' look at a file: opened, measured and its first bytes read,
// then classified by the cartridge model.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "cartridge/rom_classification.h"
#include "platform/files/directory_search.h"
#include "platform/files/file.h"
#include "platform/machine.h"

namespace zobrix {

// Classifies one file; reads only its first ClassifiedHeadSize bytes, in
// one read, and writes nothing.
RomKind ClassifyRom(Machine& machine, const std::string& path);

// A file found by a search, as its classification saw it: kind is
// RomKind::NotRom for anything but an image; for an image, its size when
// it was opened and its first bytes as read (fewer than ClassifiedHeadSize
// only when the file is shorter).
struct ClassifiedFile {
  RomKind kind = RomKind::NotRom;
  std::uint64_t size = 0;
  std::span<const std::uint8_t> head;
};
// Classifies a name that the search found, with one open and one read of
// its head into bytes, after the caller has ruled out the listing file by
// its name.
ClassifiedFile ClassifyFoundFile(DirectorySearch& search, const std::string& name,
                                 std::span<std::uint8_t, ClassifiedHeadSize> bytes);

}  // namespace zobrix
