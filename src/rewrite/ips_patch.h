// The IPS patch format: reading and checking a whole patch, the size of the
// patched image, and writing the patched image through abstract byte streams.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace zobrix {

// A readable, seekable byte stream: a patch or a ROM image, in a file or in
// memory. Read gives up to count bytes from the current position, 0 at the end.
class IpsByteSource {
 public:
  virtual ~IpsByteSource() = default;
  virtual std::uint32_t Size() = 0;
  virtual std::uint32_t Position() = 0;
  virtual void Seek(std::uint32_t position) = 0;
  virtual std::uint32_t Read(void* buffer, std::uint32_t count) = 0;
};

// Where the patched image goes; writes all bytes or throws.
class IpsByteSink {
 public:
  virtual ~IpsByteSink() = default;
  virtual void Write(const void* data, std::uint32_t count) = 0;
};

// A source that yields fewer bytes than the checked patch promised: the
// file changed while it was in use.
class IpsSourceEnded : public std::runtime_error {
 public:
  IpsSourceEnded() : std::runtime_error("the file ended before the checked patch did") {}
};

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

// Reads and checks the whole patch from its first byte on. The record stream
// is decided by position: a record starts wherever at least 8 bytes of the
// patch are left, so no record starts in the last 7 bytes; those must be the
// end marker "EOF", alone or followed by the 3-byte truncation size. A
// record at offset 0x454F46 (whose offset bytes read "EOF") is therefore a
// record, and "EOF" at a record boundary ends the records only when nothing
// or exactly 3 bytes follow it; no other reading fits both.
IpsCheck CheckIpsPatch(IpsByteSource& patch);

// Called after each record with the patch position behind it.
using IpsRecordStep = std::function<void(std::uint32_t patch_position)>;
// Called after each block copied from the ROM with its byte count.
using IpsBlockStep = std::function<void(std::uint32_t copied)>;

// Copies the ROM from its current position up to image offset end (or the
// ROM's end, if sooner) through the buffer. Returns the bytes copied.
std::uint32_t CopyRomUpTo(IpsByteSource& rom, IpsByteSink& out, std::uint32_t end,
                          std::span<std::uint8_t> buffer, const IpsBlockStep& step = {});

// Writes the patched image from offset 0 up to the end of the last record:
// the ROM up to each record's offset, zero bytes for a gap behind the ROM's
// end, then the record's bytes, nothing at or beyond output_size. The ROM is
// left positioned behind the last record (at most at its end), so that the
// rest of the image follows with a plain copy. Returns the bytes written.
std::uint32_t WriteIpsRecords(const IpsPatch& patch, std::uint32_t output_size, IpsByteSource& rom,
                              IpsByteSource& patch_file, IpsByteSink& out,
                              std::span<std::uint8_t> buffer, const IpsRecordStep& step = {});

}  // namespace zobrix
