// Fuzz target: the IPS patch check and the stretches of the patched image,
// on the patch's bytes in memory.
//
// Input: two bytes ROM size (big-endian, 0 to 65535 bytes), one byte that
// seeds the ROM's content, then the patch file.
//
// What must hold, for every input:
// - CheckIpsPatch ends and never reads past the patch (the patch lies in a
//   buffer of its own exact size, so AddressSanitizer sees such a read);
// - it accepts exactly the patches that the plain reference apply accepts,
//   and tells "no IPS file" from "damaged IPS file" the same way;
// - an accepted patch has ascending, non-overlapping records whose data
//   lies inside the patch, and a refused one comes back without records;
// - applying an accepted patch (the records' stretches, then the rest of
//   the ROM or the cut at the truncation size) gives exactly the reference
//   image, of exactly OutputSize bytes; every ROM stretch lies inside the
//   ROM and every stretch of patch bytes inside the patch; the progress
//   steps name ascending patch positions inside the patch.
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

// Appends the stretch's bytes to the image.
void AppendStretch(const IpsStretch& stretch, const Bytes& patch_bytes, const Bytes& rom,
                   Bytes& image) {
  switch (stretch.kind) {
    case IpsStretchKind::Rom:
      Require(std::uint64_t{stretch.rom_offset} + stretch.length <= rom.size(),
              "ROM stretch past the ROM");
      image.insert(image.end(), rom.begin() + stretch.rom_offset,
                   rom.begin() + stretch.rom_offset + stretch.length);
      break;
    case IpsStretchKind::Bytes:
      Require(stretch.bytes.size() == stretch.length &&
                  stretch.bytes.data() >= patch_bytes.data() &&
                  stretch.bytes.data() + stretch.length <= patch_bytes.data() + patch_bytes.size(),
              "patch stretch outside the patch");
      image.insert(image.end(), stretch.bytes.begin(), stretch.bytes.end());
      break;
    case IpsStretchKind::Fill:
      image.insert(image.end(), stretch.length, stretch.fill);
      break;
  }
}

Bytes ApplyChecked(const IpsPatch& patch, const Bytes& patch_bytes, const Bytes& rom) {
  Bytes image;
  const auto rom_size = static_cast<std::uint32_t>(rom.size());
  const std::uint32_t output_size = patch.OutputSize(rom_size);
  std::uint32_t last_step = 0;
  const std::uint32_t resume = TakeIpsRecords(
      patch, patch_bytes, rom_size, output_size,
      [&](const IpsStretch& stretch) { AppendStretch(stretch, patch_bytes, rom, image); },
      [&](std::uint32_t position) {
        Require(position >= last_step && position <= patch_bytes.size(),
                "progress step outside the patch");
        last_step = position;
      });
  Require(resume <= rom_size, "the rest of the ROM starts past its end");
  const std::uint32_t rest_end = std::min(output_size, rom_size);
  if (resume < rest_end) image.insert(image.end(), rom.begin() + resume, rom.begin() + rest_end);
  Require(image.size() == output_size, "image size differs from OutputSize",
          std::to_string(image.size()) + " != " + std::to_string(output_size));
  return image;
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

  const IpsCheck check = CheckIpsPatch(patch_bytes);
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

  const Bytes image = ApplyChecked(check.patch, patch_bytes, rom);
  Require(image == reference.image, "applied image differs from the reference");
  return 0;
}
