// The IPS patch format on a patch held whole in memory: checking it, the
// size of the patched image, and the stretches that image is made of. No
// I/O: the command reads the files and writes the image.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zobrix {

constexpr std::string_view IpsSignature = "PATCH";
constexpr std::string_view IpsEndMarker = "EOF";
constexpr std::uint32_t IpsSignatureSize = 5;
constexpr std::uint32_t IpsTruncationSize = 3;
// A record header (3 offset + 2 size bytes) and the end marker: a record
// starts only where at least this much of the patch is left.
constexpr std::uint32_t IpsMinimumRecordRoom = 8;

enum class IpsRecordKind : std::uint8_t {
  Data,  // the bytes follow in the patch
  Run,   // one fill byte repeated
};

// One record as checked: where it writes, how much, and where its bytes are.
struct IpsRecord {
  IpsRecordKind kind = IpsRecordKind::Data;
  std::uint32_t offset = 0;         // image offset, 24-bit
  std::uint32_t length = 0;         // bytes written: data size or run count
  std::uint32_t data_position = 0;  // patch position of the data (Data)
  std::uint8_t fill = 0;            // the repeated byte (Run)
  std::uint32_t end_position = 0;   // patch position right behind the record

  std::uint32_t End() const { return offset + length; }
  friend bool operator==(const IpsRecord&, const IpsRecord&) = default;
};

// Why a patch is refused.
enum class IpsProblem : std::uint8_t {
  None,
  TooShort,             // shorter than the signature
  NoSignature,          // does not start with "PATCH"
  OutOfOrder,           // a record starts before the previous one
  Overlapping,          // a record starts inside the previous one
  DataPastEnd,          // a record's data runs past the end of the patch
  RunHeaderPastEnd,     // a run's count or fill byte lies past the end
  EmptyRun,             // a run with a count of 0
  MissingEndMarker,     // the records are not followed by "EOF"
  BytesAfterEndMarker,  // "EOF" is followed by neither nothing nor 3 bytes
};

// True for the problems that make a file no IPS patch at all (as opposed to
// a damaged one).
constexpr bool IsSignatureProblem(IpsProblem problem) {
  return problem == IpsProblem::TooShort || problem == IpsProblem::NoSignature;
}

struct IpsPatch {
  std::vector<IpsRecord> records;  // ascending and without overlap
  std::optional<std::uint32_t> truncation;

  // The size of the patched image: the ROM or the end of the last record,
  // whichever is larger, cut to the truncation size when that is smaller.
  std::uint32_t OutputSize(std::uint32_t rom_size) const;
};

struct IpsCheck {
  IpsProblem problem = IpsProblem::None;
  IpsPatch patch;  // complete only when problem is None
  bool ok() const { return problem == IpsProblem::None; }
};

// Checks the whole patch. The record stream is decided by position: a
// record starts wherever at least 8 bytes of the patch are left, so no
// record starts in the last 7 bytes; those must be the end marker "EOF",
// alone or followed by the 3-byte truncation size. A record at offset
// 0x454F46 (whose offset bytes read "EOF") is therefore a record, and "EOF"
// at a record boundary ends the records only when nothing or exactly 3
// bytes follow it; no other reading fits both.
IpsCheck CheckIpsPatch(std::span<const std::uint8_t> patch);

enum class IpsStretchKind : std::uint8_t {
  Rom,    // the ROM's own bytes
  Bytes,  // a data record's bytes, in the patch
  Fill,   // one byte repeated: a run record, or zeros behind the ROM's end
};

// A piece of the patched image, in image order.
struct IpsStretch {
  IpsStretchKind kind = IpsStretchKind::Rom;
  std::uint32_t rom_offset = 0;  // Rom: where its bytes start in the ROM
  std::uint32_t length = 0;
  std::span<const std::uint8_t> bytes;  // Bytes: length bytes of the patch
  std::uint8_t fill = 0;                // Fill: the repeated byte
};

// Takes each stretch of the image.
using IpsStretchTake = std::function<void(const IpsStretch& stretch)>;
// Called after each record's stretches with the patch position behind it.
using IpsRecordStep = std::function<void(std::uint32_t patch_position)>;

// Hands out the patched image from offset 0 up to the end of the last
// record: the ROM up to each record's offset, zero bytes for a gap behind
// the ROM's end, then the record's bytes, nothing at or beyond output_size.
// patch is the checked patch's bytes. Returns the ROM offset behind the
// last record (at most the ROM's end), where the rest of the image follows
// as the ROM's own bytes.
std::uint32_t TakeIpsRecords(const IpsPatch& checked, std::span<const std::uint8_t> patch,
                             std::uint32_t rom_size, std::uint32_t output_size,
                             const IpsStretchTake& take, const IpsRecordStep& step = {});

}  // namespace zobrix
