#include "rewrite/ips_patch.h"

#include <algorithm>

namespace zobrix {

namespace {

// The patch read front to back. Each read is of bytes that the caller has
// made sure are there.
struct PatchCursor {
  std::span<const std::uint8_t> bytes;
  std::uint32_t position = 0;

  std::uint32_t Left() const { return static_cast<std::uint32_t>(bytes.size()) - position; }
  std::uint32_t ReadBigEndian(std::uint32_t width) {
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < width; ++i) value = value << 8 | bytes[position++];
    return value;
  }
  bool ReadsAs(std::string_view text) {
    const bool same =
        std::equal(text.begin(), text.end(), bytes.begin() + position,
                   [](char c, std::uint8_t byte) { return static_cast<std::uint8_t>(c) == byte; });
    position += static_cast<std::uint32_t>(text.size());
    return same;
  }
};

// Reads one record at the cursor; the caller made sure that its 5 header
// bytes are there.
IpsProblem ReadRecord(PatchCursor& patch, IpsRecord& record) {
  record.offset = patch.ReadBigEndian(3);
  const std::uint32_t size = patch.ReadBigEndian(2);
  if (size != 0) {
    record.kind = IpsRecordKind::Data;
    record.length = size;
    record.data_position = patch.position;
    if (patch.Left() < size) return IpsProblem::DataPastEnd;
    record.end_position = record.data_position + size;
    patch.position = record.end_position;
    return IpsProblem::None;
  }
  record.kind = IpsRecordKind::Run;
  if (patch.Left() < 3) return IpsProblem::RunHeaderPastEnd;
  record.length = patch.ReadBigEndian(2);
  record.fill = static_cast<std::uint8_t>(patch.ReadBigEndian(1));
  record.data_position = patch.position;
  record.end_position = record.data_position;
  return record.length == 0 ? IpsProblem::EmptyRun : IpsProblem::None;
}

// The records are applied front to back in one pass over the ROM, so each
// must start at or behind the end of the one before.
IpsProblem CheckOrder(const IpsRecord& previous, const IpsRecord& record) {
  // Tested first, so that Overlapping is left for a start inside the previous record. After a
  // record at 100 with length 10, offset 99 is out of order, 105 overlaps and 110 is accepted.
  if (record.offset < previous.offset) return IpsProblem::OutOfOrder;
  if (record.offset < previous.End()) return IpsProblem::Overlapping;
  return IpsProblem::None;
}

// The last bytes, where no record starts: "EOF", optionally followed by the
// truncation size.
IpsProblem ReadEnd(PatchCursor& patch, IpsPatch& result) {
  const std::uint32_t left = patch.Left();
  if (left < IpsEndMarker.size() || !patch.ReadsAs(IpsEndMarker)) {
    return IpsProblem::MissingEndMarker;
  }
  if (left == IpsEndMarker.size()) return IpsProblem::None;
  if (left != IpsEndMarker.size() + IpsTruncationSize) return IpsProblem::BytesAfterEndMarker;
  result.truncation = patch.ReadBigEndian(IpsTruncationSize);
  return IpsProblem::None;
}

IpsProblem ReadRecords(PatchCursor& patch, IpsPatch& result) {
  patch.position = IpsSignatureSize;
  while (patch.Left() >= IpsMinimumRecordRoom) {
    IpsRecord record;
    IpsProblem problem = ReadRecord(patch, record);
    if (problem == IpsProblem::None && !result.records.empty()) {
      problem = CheckOrder(result.records.back(), record);
    }
    if (problem != IpsProblem::None) return problem;
    result.records.push_back(record);
  }
  return ReadEnd(patch, result);
}

}  // namespace

std::uint32_t IpsPatch::OutputSize(std::uint32_t rom_size) const {
  std::uint32_t size = rom_size;
  // The records ascend without overlap, so the last one has the highest end. For a ROM of 1000
  // bytes, a last end of 1200 and a truncation of 1100, the result is 1100; a truncation of 1500
  // leaves 1200.
  if (!records.empty()) size = std::max(size, records.back().End());
  if (truncation) size = std::min(size, *truncation);
  return size;
}

IpsCheck CheckIpsPatch(std::span<const std::uint8_t> patch) {
  IpsCheck check;
  PatchCursor cursor{patch};
  if (patch.size() < IpsSignatureSize) {
    check.problem = IpsProblem::TooShort;
  } else if (!cursor.ReadsAs(IpsSignature)) {
    check.problem = IpsProblem::NoSignature;
  } else {
    check.problem = ReadRecords(cursor, check.patch);
  }
  if (!check.ok()) check.patch = IpsPatch{};
  return check;
}

std::uint32_t TakeIpsRecords(const IpsPatch& checked, std::span<const std::uint8_t> patch,
                             std::uint32_t rom_size, std::uint32_t output_size,
                             const IpsStretchTake& take, const IpsRecordStep& step) {
  std::uint32_t written = 0;  // image bytes handed out
  std::uint32_t rom_at = 0;   // where the ROM's next bytes start
  for (const IpsRecord& record : checked.records) {
    const std::uint32_t start = std::min(record.offset, output_size);
    if (const std::uint32_t rom_end = std::min(start, rom_size); rom_at < rom_end) {
      take({IpsStretchKind::Rom, rom_at, rom_end - rom_at, {}, 0});
      written += rom_end - rom_at;
    }
    if (written < start) {
      // Behind the ROM's end: the gap up to the record is zero bytes.
      take({IpsStretchKind::Fill, 0, start - written, {}, 0});
      written = start;
    }
    const std::uint32_t count = std::min(record.End(), output_size) - start;
    if (count != 0) {
      if (record.kind == IpsRecordKind::Run) {
        take({IpsStretchKind::Fill, 0, count, {}, record.fill});
      } else {
        take({IpsStretchKind::Bytes, 0, count, patch.subspan(record.data_position, count), 0});
      }
    }
    written += count;
    // Past the bytes that the record replaces.
    rom_at = std::min(record.End(), rom_size);
    if (step) step(record.end_position);
  }
  return rom_at;
}

}  // namespace zobrix
