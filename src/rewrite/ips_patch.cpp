// Reading, checking and writing IPS patches on abstract byte streams.
#include "rewrite/ips_patch.h"

#include <algorithm>
#include <array>

namespace zobrix {

namespace {

// Reads exactly count bytes; a shorter read means the source changed.
void ReadExactly(IpsByteSource& source, void* buffer, std::uint32_t count) {
  // Read may deliver less than asked, so the loop goes on from bytes + got until the count is
  // full.
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::uint32_t got = 0;
  while (got < count) {
    const std::uint32_t n = source.Read(bytes + got, count - got);
    // A read of 0 bytes means the end; without the throw the loop would never finish.
    if (n == 0) throw IpsSourceEnded();
    got += n;
  }
}

// The width is at most 3, the size of the local array. The bytes 01 02 give 1 << 8 | 2 = 258.
std::uint32_t ReadBigEndian(IpsByteSource& source, std::uint32_t width) {
  std::array<std::uint8_t, 3> bytes{};
  ReadExactly(source, bytes.data(), width);
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < width; ++i) value = value << 8 | bytes[i];
  return value;
}

// The caller has checked that 5 bytes exist; on a shorter patch ReadExactly would throw instead of
// giving false.
bool HasSignature(IpsByteSource& patch) {
  std::array<char, IpsSignatureSize> bytes{};
  patch.Seek(0);
  ReadExactly(patch, bytes.data(), IpsSignatureSize);
  return std::string_view(bytes.data(), bytes.size()) == IpsSignature;
}

// Reads one record at the patch's position; the caller made sure that its
// 5 header bytes are there.
IpsProblem ReadRecord(IpsByteSource& patch, std::uint32_t patch_size, IpsRecord& record) {
  record.offset = ReadBigEndian(patch, 3);
  // A size of 0 marks a run record, whose real length follows as a separate 2-byte count.
  const std::uint32_t size = ReadBigEndian(patch, 2);
  if (size != 0) {
    record.kind = IpsRecordKind::Data;
    record.length = size;
    record.data_position = patch.Position();
    // Compared by subtraction, because position plus size could wrap in 32 bits; the position
    // never lies behind patch_size here.
    if (patch_size - record.data_position < size) return IpsProblem::DataPastEnd;
    record.end_position = record.data_position + size;
    // Skips the data, so that the patch stands at the next record boundary, which ReadRecords
    // tests by position.
    patch.Seek(record.end_position);
    return IpsProblem::None;
  }
  record.kind = IpsRecordKind::Run;
  if (patch_size - patch.Position() < 3) return IpsProblem::RunHeaderPastEnd;
  record.length = ReadBigEndian(patch, 2);
  record.fill = static_cast<std::uint8_t>(ReadBigEndian(patch, 1));
  record.data_position = patch.Position();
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
IpsProblem ReadEnd(IpsByteSource& patch, std::uint32_t patch_size, IpsPatch& result) {
  // Between 0 and 7: ReadRecords stops once fewer than 8 bytes are left, and no accepted record
  // ends behind the patch.
  const std::uint32_t left = patch_size - patch.Position();
  if (left < IpsEndMarker.size()) return IpsProblem::MissingEndMarker;
  std::array<char, 3> marker{};
  ReadExactly(patch, marker.data(), 3);
  if (std::string_view(marker.data(), marker.size()) != IpsEndMarker) {
    return IpsProblem::MissingEndMarker;
  }
  if (left == IpsEndMarker.size()) return IpsProblem::None;
  // Only 3 or 6 remaining bytes are accepted, so 4, 5 or 7 are refused even when they start with
  // the marker.
  if (left != IpsEndMarker.size() + IpsTruncationSize) return IpsProblem::BytesAfterEndMarker;
  result.truncation = ReadBigEndian(patch, IpsTruncationSize);
  return IpsProblem::None;
}

IpsProblem ReadRecords(IpsByteSource& patch, std::uint32_t patch_size, IpsPatch& result) {
  patch.Seek(IpsSignatureSize);
  // The subtraction cannot wrap, since CheckIpsPatch lets only patches of 8 bytes or more through.
  // With exactly 8 the limit is 0, and the 3 bytes behind the signature go straight to ReadEnd.
  while (patch.Position() <= patch_size - IpsMinimumRecordRoom) {
    IpsRecord record;
    if (const IpsProblem problem = ReadRecord(patch, patch_size, record);
        problem != IpsProblem::None) {
      return problem;
    }
    if (!result.records.empty()) {
      if (const IpsProblem problem = CheckOrder(result.records.back(), record);
          problem != IpsProblem::None) {
        return problem;
      }
    }
    result.records.push_back(record);
  }
  return ReadEnd(patch, patch_size, result);
}

// Writes count copies of one byte (a run record, or the zero gap).
void WriteRun(IpsByteSink& out, std::uint8_t fill, std::uint32_t count,
              std::span<std::uint8_t> buffer) {
  // Filled once and written as often as needed. The buffer must not be empty, or n would stay 0
  // and the loop would never end; the same holds for CopyData.
  std::fill(buffer.begin(), buffer.end(), fill);
  while (count > 0) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, buffer.size()));
    out.Write(buffer.data(), n);
    count -= n;
  }
}

void CopyData(IpsByteSource& patch_file, IpsByteSink& out, std::uint32_t position,
              std::uint32_t count, std::span<std::uint8_t> buffer) {
  patch_file.Seek(position);
  std::uint32_t copied = 0;
  while (copied != count) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count - copied, buffer.size()));
    // Throws when the patch file has become shorter since it was checked.
    ReadExactly(patch_file, buffer.data(), n);
    out.Write(buffer.data(), n);
    copied += n;
  }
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

IpsCheck CheckIpsPatch(IpsByteSource& patch) {
  IpsCheck check;
  const std::uint32_t size = patch.Size();
  if (size < IpsSignatureSize) {
    check.problem = IpsProblem::TooShort;
  } else if (!HasSignature(patch)) {
    check.problem = IpsProblem::NoSignature;
  } else if (size < IpsSignatureSize + IpsEndMarker.size()) {
    check.problem = IpsProblem::MissingEndMarker;
  } else {
    check.problem = ReadRecords(patch, size, check.patch);
  }
  // Drops the records gathered before the problem, so a refused patch carries none.
  if (!check.ok()) check.patch = IpsPatch{};
  return check;
}

std::uint32_t CopyRomUpTo(IpsByteSource& rom, IpsByteSink& out, std::uint32_t end,
                          std::span<std::uint8_t> buffer, const IpsBlockStep& step) {
  std::uint32_t copied = 0;
  // Follows the ROM's own position, so an end at or before it copies nothing.
  for (std::uint32_t position = rom.Position(); position < end; position = rom.Position()) {
    const auto want =
        static_cast<std::uint32_t>(std::min<std::size_t>(end - position, buffer.size()));
    const std::uint32_t n = rom.Read(buffer.data(), want);
    if (n == 0) break;  // the ROM ended before the offset
    out.Write(buffer.data(), n);
    copied += n;
    if (step) step(n);
  }
  return copied;
}

// The ROM must stand at 0 on entry, because written doubles as the current image offset. With a
// ROM of 100 bytes and one record of 10 bytes at 120, it writes 100 ROM bytes, 20 zeros and the
// record, and returns 130.
std::uint32_t WriteIpsRecords(const IpsPatch& patch, std::uint32_t output_size, IpsByteSource& rom,
                              IpsByteSource& patch_file, IpsByteSink& out,
                              std::span<std::uint8_t> buffer, const IpsRecordStep& step) {
  const std::uint32_t rom_size = rom.Size();
  std::uint32_t written = 0;
  for (const IpsRecord& record : patch.records) {
    // A record wholly behind the cut starts at output_size and gets a count of 0 below.
    const std::uint32_t start = std::min(record.offset, output_size);
    written += CopyRomUpTo(rom, out, std::min(start, rom_size), buffer);
    if (written < start) {
      // Behind the ROM's end: the gap up to the record is zero bytes.
      WriteRun(out, 0, start - written, buffer);
      written = start;
    }
    // Cannot go negative, as both ends are cut to the same limit. A record from 1050 to 1200 with
    // an output size of 1100 writes its first 50 bytes.
    const std::uint32_t count = std::min(record.End(), output_size) - start;
    if (record.kind == IpsRecordKind::Run) {
      WriteRun(out, record.fill, count, buffer);
    } else {
      CopyData(patch_file, out, record.data_position, count, buffer);
    }
    written += count;
    // Past the bytes that the record replaces.
    rom.Seek(std::min(record.End(), rom_size));
    // Also called for a record that was cut to nothing, so the reported patch position keeps
    // advancing.
    if (step) step(record.end_position);
  }
  // Less than output_size when the ROM goes on behind the last record; that rest is left to the
  // caller.
  return written;
}

}  // namespace zobrix
