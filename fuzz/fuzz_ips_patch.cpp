// Fuzz target: the IPS patch check and apply on in-memory byte streams.
//
// Input: two bytes ROM size (big-endian, 0 to 65535 bytes), one byte that
// seeds the ROM's content and the small block size, then the patch file.
//
// What must hold, for every input:
// - CheckIpsPatch ends, never reads or seeks past the patch, and never
//   takes an unchanging patch for one that changed (IpsSourceEnded);
// - it accepts exactly the patches that the plain reference apply accepts,
//   and tells "no IPS file" from "damaged IPS file" the same way;
// - an accepted patch has ascending, non-overlapping records whose data
//   lies inside the patch, and a refused one comes back without records;
// - applying an accepted patch (records, then the rest of the ROM or the
//   cut at the truncation size) writes exactly the reference image, of
//   exactly OutputSize bytes, whatever the block size; the progress steps
//   name ascending patch positions inside the patch.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "rewrite/ips_patch.h"

namespace zobrix::fuzz {
namespace {

void CheckRecords(const IpsPatch& patch, std::uint32_t patch_size) {
  std::uint64_t previous_end = 0;
  for (const IpsRecord& record : patch.records) {
    Require(record.length > 0, "record without bytes");
    Require(record.offset >= previous_end, "records out of order or overlapping");
    Require(record.end_position <= patch_size, "record ends past the patch");
    if (record.kind == IpsRecordKind::Data) {
      Require(record.data_position + static_cast<std::uint64_t>(record.length) <= patch_size,
              "record data past the patch");
    }
    previous_end = record.End();
  }
}

Bytes ApplyChecked(const IpsPatch& patch, const Bytes& patch_bytes, const Bytes& rom,
                   std::size_t block_size) {
  MemorySource patch_source(patch_bytes);
  MemorySource rom_source(rom);
  VectorSink out;
  Bytes buffer(block_size);
  const auto rom_size = static_cast<std::uint32_t>(rom.size());
  const std::uint32_t output_size = patch.OutputSize(rom_size);
  std::uint32_t last_step = 0;
  try {
    WriteIpsRecords(patch, output_size, rom_source, patch_source, out, buffer,
                    [&](std::uint32_t position) {
                      Require(position >= last_step && position <= patch_bytes.size(),
                              "progress step outside the patch");
                      last_step = position;
                    });
    CopyRomUpTo(rom_source, out, std::min(output_size, rom_size), buffer);
  } catch (const IpsSourceEnded&) {
    Fail("IpsSourceEnded while applying an unchanging patch");
  }
  Require(out.written.size() == output_size, "image size differs from OutputSize",
          std::to_string(out.written.size()) + " != " + std::to_string(output_size));
  return std::move(out.written);
}

}  // namespace
}  // namespace zobrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zobrix;
  using namespace zobrix::fuzz;
  if (size < 3) return 0;
  const std::size_t rom_size = static_cast<std::size_t>(data[0]) << 8 | data[1];
  const std::uint8_t seed = data[2];
  const Bytes rom = PatternBytes(rom_size, seed);
  const Bytes patch_bytes(data + 3, data + size);

  MemorySource patch_source(patch_bytes);
  IpsCheck check;
  try {
    check = CheckIpsPatch(patch_source);
  } catch (const IpsSourceEnded&) {
    Fail("IpsSourceEnded while checking an unchanging patch");
  }
  const ReferenceOutcome reference = ApplyReferenceIps(patch_bytes, rom);
  Require(check.ok() == reference.accepted, "check and reference disagree on acceptance",
          "problem " + std::to_string(static_cast<int>(check.problem)));
  Require(IsSignatureProblem(check.problem) == !reference.is_ips,
          "check and reference disagree on the signature");
  if (!check.ok()) {
    Require(check.patch.records.empty() && !check.patch.truncation,
            "a refused patch came back with records");
    return 0;
  }
  CheckRecords(check.patch, static_cast<std::uint32_t>(patch_bytes.size()));

  const Bytes image = ApplyChecked(check.patch, patch_bytes, rom, 4092);
  Require(image == reference.image, "applied image differs from the reference");
  const Bytes small_blocks = ApplyChecked(check.patch, patch_bytes, rom, seed % 7 + 1);
  Require(small_blocks == reference.image, "small-block image differs from the reference");
  return 0;
}
