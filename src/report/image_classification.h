// The reports' look at a file: opened, measured and its first bytes read,
// then classified by the cartridge model.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "cartridge/rom_classification.h"
#include "platform/files/file.h"
#include "platform/machine.h"

namespace zobrix {

// Classifies one file; reads only its first ClassifiedHeadSize bytes, in
// one read, and writes nothing.
RomKind ClassifyRom(Machine& machine, const std::string& path);

// A recognised image, handed over while the file is still open: kind is
// never RomKind::NotRom, head holds the file's first bytes as the
// classification read them (fewer than ClassifiedHeadSize only when the
// file is shorter).
using ClassifiedImageReader =
    std::function<void(File& image, RomKind kind, std::span<const std::uint8_t> head)>;
// Classifies like ClassifyRom and hands a recognised image to read before
// the file is closed, so that a caller who needs its header fields next
// needs no second open or read.
RomKind ClassifyRom(Machine& machine, const std::string& path, const ClassifiedImageReader& read);

// The same for a file the caller has opened for reading (nothing: it could
// not be opened, so it is no ROM), after the caller has ruled out the
// listing file by its name. The file is closed when this returns.
RomKind ClassifyOpenedFile(std::optional<File> file, const ClassifiedImageReader& read);

}  // namespace zobrix
