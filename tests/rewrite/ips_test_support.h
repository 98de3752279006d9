// Test helpers for IPS patches: builders for patch bytes, the stretches of
// a patched image and their bytes, a plain reference apply, and the real IPS
// test files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/ips_patch.h"
#include "support/test_images.h"

namespace zobrix::testing {

// A data record: 3 offset bytes, 2 size bytes, the data.
inline std::string DataRecord(std::uint32_t offset, std::string_view data) {
  return BigEndianBytes(offset, 3) + BigEndianBytes(static_cast<std::uint32_t>(data.size()), 2) +
         std::string(data);
}

// A run record: 3 offset bytes, size 0, 2 count bytes, the fill byte.
inline std::string RunRecord(std::uint32_t offset, std::uint32_t count, char fill) {
  return BigEndianBytes(offset, 3) + BigEndianBytes(0, 2) + BigEndianBytes(count, 2) +
         std::string(1, fill);
}

inline const std::string EndMarker = "EOF";
inline std::string EndWithTruncation(std::uint32_t size) {
  return "EOF" + BigEndianBytes(size, 3);
}

// "PATCH", the records, and the end (the plain end marker unless told).
inline std::string IpsFile(const std::string& records, const std::string& end = EndMarker) {
  return "PATCH" + records + end;
}

// The bytes of a patch, as the command hands them to the IPS code.
inline std::vector<std::uint8_t> PatchBytes(const std::string& patch) {
  return {patch.begin(), patch.end()};
}

// The stretches of the image up to the end of the last record, one after
// the other, and the steps that followed each record's stretches.
struct TakenRecords {
  std::vector<IpsStretch> stretches;
  std::vector<std::uint32_t> steps;
  std::uint32_t rom_resumes_at = 0;  // what TakeIpsRecords returned
};

inline TakenRecords TakeRecords(const IpsPatch& checked, const std::vector<std::uint8_t>& patch,
                                std::uint32_t rom_size, std::uint32_t output_size) {
  TakenRecords taken;
  taken.rom_resumes_at = TakeIpsRecords(
      checked, patch, rom_size, output_size,
      [&](const IpsStretch& stretch) { taken.stretches.push_back(stretch); },
      [&](std::uint32_t position) { taken.steps.push_back(position); });
  return taken;
}

// The image bytes of the stretches, the ROM's taken from rom.
inline std::string StretchBytes(const std::vector<IpsStretch>& stretches, const std::string& rom) {
  std::string image;
  for (const IpsStretch& stretch : stretches) {
    switch (stretch.kind) {
      case IpsStretchKind::Rom:
        image += rom.substr(stretch.rom_offset, stretch.length);
        break;
      case IpsStretchKind::Bytes:
        image.append(stretch.bytes.begin(), stretch.bytes.end());
        break;
      case IpsStretchKind::Fill:
        image.append(stretch.length, static_cast<char>(stretch.fill));
        break;
    }
  }
  return image;
}

// Applies a patch the plain way, the whole image in memory, independent of
// the IPS code: each record overwrites its bytes (growing the image
// with zero bytes where needed), then the truncation cuts it.
inline std::string ReferenceApply(std::string image, const std::string& patch) {
  auto read = [&](std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) value = value << 8 | static_cast<std::uint8_t>(patch[at + i]);
    return value;
  };
  std::size_t at = 5;
  while (patch.compare(at, 3, "EOF") != 0 || (patch.size() - at != 3 && patch.size() - at != 6)) {
    const std::uint32_t offset = read(at, 3);
    std::uint32_t size = read(at + 3, 2);
    at += 5;
    std::string bytes;
    if (size == 0) {
      size = read(at, 2);
      bytes.assign(size, patch[at + 2]);
      at += 3;
    } else {
      bytes = patch.substr(at, size);
      at += size;
    }
    if (image.size() < offset + size) image.resize(offset + size, '\0');
    image.replace(offset, size, bytes);
  }
  if (patch.size() - at == 6) image.resize(std::min<std::size_t>(image.size(), read(at + 3, 3)));
  return image;
}

// A real IPS test file in tests/data/ips (reading a missing one throws).
inline std::string IpsTestFile(const std::string& name) {
  return std::string(ZOBRIX_TEST_DATA_DIR) + "/ips/" + name;
}

}  // namespace zobrix::testing
