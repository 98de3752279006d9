// Shared pieces of the fuzz targets: a hard failure that libFuzzer reports,
// in-memory byte streams, a plain reference IPS apply written from the
// format alone, ROM images with the logo planted, and a scratch directory.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cartridge/rom_classification.h"
#include "report/image_classification.h"
#include "rewrite/ips_patch.h"

namespace zobrix::fuzz {

using Bytes = std::vector<std::uint8_t>;

// A broken promise: printed, then abort() so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "FUZZ FAILURE: %s %s\n", what, detail.c_str());
  std::abort();
}

inline void Require(bool holds, const char* what, const std::string& detail = {}) {
  if (!holds) Fail(what, detail);
}

inline std::uint32_t BigEndianAt(const Bytes& bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = 0; i < width; ++i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// The outcome of the plain reference apply.
struct ReferenceOutcome {
  bool is_ips = false;                      // "PATCH" at the start
  bool accepted = false;                    // a sound patch
  std::optional<std::uint32_t> truncation;  // the size after "EOF", when there is one
  Bytes image;                              // the patched image when accepted
};

// IPS as the format is written down: "PATCH", then records wherever at
// least 8 bytes are left (3 offset, 2 size, data; size 0: 2 count bytes and
// a fill byte, count not 0), then "EOF" alone or with a 3-byte truncation
// size. Records must not start before the end of the one before. Applying
// writes each record into a copy of the ROM, zero bytes filling a gap
// behind its end; a truncation size below the result's size cuts it.
inline ReferenceOutcome ApplyReferenceIps(const Bytes& patch, const Bytes& rom) {
  ReferenceOutcome outcome;
  const std::size_t n = patch.size();
  if (n < 5 || std::memcmp(patch.data(), "PATCH", 5) != 0) return outcome;
  outcome.is_ips = true;
  if (n < 8) return outcome;

  struct Record {
    std::uint32_t offset;
    Bytes bytes;
  };
  std::vector<Record> records;
  std::size_t pos = 5;
  std::uint64_t previous_end = 0;
  while (pos + 8 <= n) {
    const std::uint32_t offset = BigEndianAt(patch, pos, 3);
    const std::uint32_t size = BigEndianAt(patch, pos + 3, 2);
    pos += 5;
    Record record{offset, {}};
    if (size > 0) {
      if (pos + size > n) return outcome;
      record.bytes.assign(patch.begin() + static_cast<std::ptrdiff_t>(pos),
                          patch.begin() + static_cast<std::ptrdiff_t>(pos + size));
      pos += size;
    } else {
      if (pos + 3 > n) return outcome;
      const std::uint32_t count = BigEndianAt(patch, pos, 2);
      const std::uint8_t fill = patch[pos + 2];
      pos += 3;
      if (count == 0) return outcome;
      record.bytes.assign(count, fill);
    }
    if (offset < previous_end) return outcome;
    previous_end = static_cast<std::uint64_t>(offset) + record.bytes.size();
    records.push_back(std::move(record));
  }
  const std::size_t rest = n - pos;
  if (rest != 3 && rest != 6) return outcome;
  if (std::memcmp(patch.data() + pos, "EOF", 3) != 0) return outcome;
  std::optional<std::uint32_t> truncation;
  if (rest == 6) truncation = BigEndianAt(patch, pos + 3, 3);
  outcome.truncation = truncation;

  Bytes image = rom;
  for (const Record& record : records) {
    const std::size_t end = record.offset + record.bytes.size();
    if (image.size() < end) image.resize(end, 0);
    std::copy(record.bytes.begin(), record.bytes.end(),
              image.begin() + static_cast<std::ptrdiff_t>(record.offset));
  }
  if (truncation && *truncation < image.size()) image.resize(*truncation);
  outcome.accepted = true;
  outcome.image = std::move(image);
  return outcome;
}

// Deterministic filler bytes.
inline Bytes PatternBytes(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  std::uint32_t state = 0x9E3779B9u * (seed + 1u);
  for (std::uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  return bytes;
}

// Plants the cartridge logo at a file offset, growing the image as needed.
inline void PlantLogo(Bytes& image, std::size_t offset) {
  if (image.size() < offset + NintendoLogo.size()) image.resize(offset + NintendoLogo.size(), 0);
  std::copy(NintendoLogo.begin(), NintendoLogo.end(),
            image.begin() + static_cast<std::ptrdiff_t>(offset));
}

inline bool HasLogoAt(const Bytes& image, std::size_t offset) {
  return image.size() >= offset + NintendoLogo.size() &&
         std::equal(NintendoLogo.begin(), NintendoLogo.end(),
                    image.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The kind of an image by the classification rules alone (the name aside):
// under 820 bytes no ROM, else the logo at 0x0104 a plain image, at 0x0304
// one behind a copier header.
inline RomKind KindByContent(const Bytes& image) {
  if (image.size() < MinimumRomFileSize) return RomKind::NotRom;
  if (HasLogoAt(image, rom_offset::Logo)) return RomKind::Plain;
  if (HasLogoAt(image, rom_offset::Logo + CopierHeaderSize)) return RomKind::WithCopierHeader;
  return RomKind::NotRom;
}

// The global checksum summed byte by byte from the image's start (behind a
// copier header) to the end of the file, the two stored bytes left out.
inline std::uint16_t SumGlobalChecksum(const Bytes& file, std::size_t shift) {
  std::uint32_t sum = 0;
  for (std::size_t at = shift; at < file.size(); ++at) {
    if (at == shift + rom_offset::GlobalChecksum || at == shift + rom_offset::GlobalChecksum + 1) {
      continue;
    }
    sum += file[at];
  }
  return static_cast<std::uint16_t>(sum);
}

// The header checksum over ROM offsets 0x0134 to 0x014C: x = x - byte - 1.
inline std::uint8_t SumHeaderChecksum(const Bytes& file, std::size_t shift) {
  std::uint8_t sum = 0;
  for (std::size_t at = shift + rom_offset::Title; at < shift + rom_offset::HeaderChecksum; ++at) {
    sum = static_cast<std::uint8_t>(sum - file[at] - 1);
  }
  return sum;
}

// The indices where two byte strings of one size differ.
inline std::vector<std::size_t> DifferingOffsets(const Bytes& a, const Bytes& b) {
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) offsets.push_back(i);
  }
  return offsets;
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  Require(out.good(), "cannot write a scratch file", path);
}

inline std::optional<Bytes> ReadBytes(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  Bytes bytes;
  std::uint8_t block[65536];
  while (const std::size_t n = std::fread(block, 1, sizeof block, file)) {
    bytes.insert(bytes.end(), block, block + n);
  }
  std::fclose(file);
  return bytes;
}

inline std::vector<std::string> ListNames(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Files the work drive may hold while a machine lives: only the lock that
// marks the run alive, never a work file.
inline bool HoldsOnlyRunLocks(const std::string& work_directory) {
  for (const std::string& name : ListNames(work_directory)) {
    if (name.rfind("run.", 0) != 0 || name.size() < 5 ||
        name.compare(name.size() - 5, 5, ".lock") != 0) {
      return false;
    }
  }
  return true;
}

// A directory of one fuzzing process, emptied before every input.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zobrix-fuzz-XXXXXX";
    Require(::mkdtemp(pattern.data()) != nullptr, "mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDirectory() {
    Empty();
    ::rmdir(path_.c_str());
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Removes everything inside, read-only files and directories included.
  void Empty() {
    std::error_code ignored;
    for (const std::string& name : ListNames(path_)) {
      const std::string path = File(name);
      ::chmod(path.c_str(), 0700);
      std::filesystem::remove_all(path, ignored);
    }
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A fuzzed byte string as a file name the host accepts: no '/', no zero
// byte, at most 200 bytes, not empty, "." or "..".
inline std::string HostFileName(std::string_view bytes) {
  std::string name(bytes.substr(0, 200));
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "x" + name;
  return name;
}

}  // namespace zobrix::fuzz
