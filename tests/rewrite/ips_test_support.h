// Test helpers for IPS patches: builders for patch bytes, in-memory byte
// streams, a plain reference apply, and the real IPS test files.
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

// A patch or ROM in memory; remembers the size of every read.
class MemorySource : public IpsByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint32_t Size() override { return static_cast<std::uint32_t>(bytes_.size()); }
  std::uint32_t Position() override { return position_; }
  void Seek(std::uint32_t position) override { position_ = position; }
  std::uint32_t Read(void* buffer, std::uint32_t count) override {
    const std::size_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, left));
    std::copy_n(bytes_.data() + position_, n, static_cast<char*>(buffer));
    position_ += n;
    reads.push_back(n);
    return n;
  }
  std::vector<std::uint32_t> reads;

 private:
  std::string bytes_;
  std::uint32_t position_ = 0;
};

class MemorySink : public IpsByteSink {
 public:
  void Write(const void* data, std::uint32_t count) override {
    bytes.append(static_cast<const char*>(data), count);
  }
  std::string bytes;
};

// Applies a patch the plain way, the whole image in memory, independent of
// the streaming code: each record overwrites its bytes (growing the image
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
