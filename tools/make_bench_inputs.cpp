// Writes the inputs of the benchmarks: plain and copier-headered images, an
// image with a wrong global checksum, IPS patches with data and run-length
// records, and directories of small (sparse) images for the listing: one of
// --dir-count images and, with --large-dir-count, a larger one to show how
// the listing grows.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "rom_builder.h"

namespace {

namespace fs = std::filesystem;
using zobrix::tools::BuildRom;
using zobrix::tools::RomRecipe;
using zobrix::tools::WithCopierHeader;
using zobrix::tools::WriteFileBytes;

constexpr std::uint32_t KiB = 1024;
// Header offsets the patches keep clear of, so that a patched image is still
// a ROM image with a sound header.
constexpr std::uint32_t FirstPatchOffset = 0x8000;
// A record whose three offset bytes read "EOF" is legal but easily mistaken
// for the end marker by other tools; the benchmark patches avoid it.
constexpr std::uint32_t EofLookalikeOffset = 0x454F46;
constexpr std::uint32_t LargestIpsOffset = 0xFFFFFF;

struct Options {
  fs::path output;
  std::uint32_t small_size = 32 * KiB;
  std::uint32_t mid_size = 1024 * KiB;
  std::uint32_t big_size = 8192 * KiB;
  std::uint32_t largest_headered = 512 * KiB;  // image size behind the header
  std::uint32_t dir_count = 8192;
  std::uint32_t large_dir_count = 0;  // no large directory
  std::uint32_t records = 5000;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: make_bench_inputs OUTDIR [--small BYTES] [--mid BYTES] [--big BYTES]\n"
               "       [--largest-headered BYTES] [--dir-count N] [--large-dir-count N]\n"
               "       [--records N]\n");
  std::exit(2);
}

std::uint32_t ParseCount(const char* text) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || value == 0 || value > 0x7FFFFFFFUL) Usage();
  return static_cast<std::uint32_t>(value);
}

Options ParseOptions(int argc, char** argv) {
  // An option in place of the folder (--help, say) would become a folder.
  if (argc < 2 || argv[1][0] == '-') Usage();
  Options options;
  options.output = argv[1];
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) Usage();
    const std::string_view name = argv[i];
    const std::uint32_t value = ParseCount(argv[i + 1]);
    if (name == "--small") {
      options.small_size = value;
    } else if (name == "--mid") {
      options.mid_size = value;
    } else if (name == "--big") {
      options.big_size = value;
    } else if (name == "--largest-headered") {
      options.largest_headered = value;
    } else if (name == "--dir-count") {
      options.dir_count = value;
    } else if (name == "--large-dir-count") {
      options.large_dir_count = value;
    } else if (name == "--records") {
      options.records = value;
    } else {
      Usage();
    }
  }
  return options;
}

// The ROM size code of the header: 32 KiB shifted left by the code.
std::uint8_t RomSizeCode(std::uint32_t size) {
  std::uint8_t code = 0;
  while ((32 * KiB << code) < size && code < 8) ++code;
  return code;
}

std::string BuildImage(std::uint32_t size, std::string_view title, std::uint32_t seed,
                       bool fix_global_checksum = true) {
  RomRecipe rom;
  rom.size = size;
  rom.title = std::string(title);
  rom.cartridge_type = size > 32 * KiB ? 0x19 : 0x00;  // MBC5 for the large ones
  rom.rom_size_code = RomSizeCode(size);
  rom.fill_seed = seed;
  rom.fix_global_checksum = fix_global_checksum;
  return BuildRom(rom);
}

// A minimal xorshift generator: the same inputs on every machine.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::uint32_t Below(std::uint32_t bound) { return Next() % bound; }

 private:
  std::uint32_t state_;
};

void PutBigEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// Records in ascending order without overlap, spread evenly over the image
// from FirstPatchOffset on; every fifth record is a run-length record.
std::string BuildPatch(std::uint32_t image_size, std::uint32_t records, std::uint32_t seed) {
  if (image_size <= FirstPatchOffset + 1) throw std::runtime_error("image too small for a patch");
  const std::uint32_t end = std::min(image_size, LargestIpsOffset);
  const std::uint32_t stride = (end - FirstPatchOffset) / records;
  if (stride < 2) throw std::runtime_error("too many records for the image");
  Random random(seed);
  std::string patch = "PATCH";
  for (std::uint32_t i = 0; i < records; ++i) {
    std::uint32_t offset = FirstPatchOffset + i * stride;
    if (offset == EofLookalikeOffset) ++offset;
    // Each record stays inside its stride (the EOF look-alike shift included).
    const std::uint32_t room = stride - 1;
    PutBigEndian(patch, offset, 3);
    if (i % 5 == 4) {
      const std::uint32_t count = 1 + random.Below(std::min<std::uint32_t>(room, 512));
      PutBigEndian(patch, 0, 2);
      PutBigEndian(patch, count, 2);
      patch.push_back(static_cast<char>(random.Next() & 0xFF));
    } else {
      const std::uint32_t size = 1 + random.Below(std::min<std::uint32_t>(room, 64));
      PutBigEndian(patch, size, 2);
      for (std::uint32_t b = 0; b < size; ++b) patch.push_back(static_cast<char>(random.Next()));
    }
  }
  patch += "EOF";
  return patch;
}

// Writes the image and leaves its trailing zero bytes as a hole, so that a
// directory of thousands of images takes little room on disk.
void WriteSparse(const fs::path& path, const std::string& bytes) {
  std::size_t used = bytes.size();
  while (used > 0 && bytes[used - 1] == '\0') --used;
  WriteFileBytes(path.string(), std::string_view(bytes).substr(0, used));
  fs::resize_file(path, bytes.size());
}

// Title text that does not follow the file order, so that a sort by title
// has work to do.
std::string ScrambledTitle(Random& random, std::uint32_t index) {
  static constexpr std::string_view Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string title;
  for (int i = 0; i < 6; ++i) title.push_back(Letters[random.Below(Letters.size())]);
  title.push_back(' ');
  title += std::to_string(index);
  return title;
}

// count small images; every eighth one behind a copier header, licensee
// codes varied over a few publishers.
void WriteImageDirectory(const fs::path& directory, std::uint32_t count, std::uint32_t size) {
  static constexpr std::uint8_t Licensees[] = {0x01, 0x08, 0x13, 0x34, 0xA4, 0x79};
  fs::create_directories(directory);
  Random random(0x4C495354);  // "LIST"
  for (std::uint32_t i = 0; i < count; ++i) {
    RomRecipe rom;
    rom.size = size;
    rom.title = ScrambledTitle(random, i);
    rom.old_licensee = Licensees[random.Below(sizeof Licensees)];
    rom.fill_seed = 0;  // zero body: stored as a hole
    std::string image = BuildRom(rom);
    if (i % 8 == 7) image = WithCopierHeader(image);
    char name[32];
    std::snprintf(name, sizeof name, "rom%05u.gb", i);
    WriteSparse(directory / name, image);
  }
}

void WriteInputs(const Options& o) {
  fs::create_directories(o.output);
  const fs::path out = o.output;
  const std::string small = BuildImage(o.small_size, "BENCH SMALL", 0x534D4C4C);
  const std::string mid = BuildImage(o.mid_size, "BENCH MID", 0x4D494444);
  const std::string big = BuildImage(o.big_size, "BENCH BIG", 0x42494747);
  const std::string largest = BuildImage(o.largest_headered, "BENCH HEADERED", 0x48445244);

  WriteFileBytes((out / "plain_small.gb").string(), small);
  WriteFileBytes((out / "plain_mid.gb").string(), mid);
  WriteFileBytes((out / "plain_big.gb").string(), big);
  WriteFileBytes((out / "bad_mid.gb").string(),
                 BuildImage(o.mid_size, "BENCH MID", 0x4D494444, false));
  WriteFileBytes((out / "bad_big.gb").string(),
                 BuildImage(o.big_size, "BENCH BIG", 0x42494747, false));

  WriteFileBytes((out / "hdr_small.gb").string(), WithCopierHeader(small));
  WriteFileBytes((out / "hdr_largest.gb").string(), WithCopierHeader(largest));
  WriteFileBytes((out / "hdr_mid.gb").string(), WithCopierHeader(mid));
  WriteFileBytes((out / "hdr_big.gb").string(), WithCopierHeader(big));

  WriteFileBytes((out / "patch_mid.ips").string(),
                 BuildPatch(o.mid_size, std::max<std::uint32_t>(1, o.records / 8), 0x49505331));
  WriteFileBytes((out / "patch_big.ips").string(), BuildPatch(o.big_size, o.records, 0x49505332));

  WriteImageDirectory(out / "roms", o.dir_count, 32 * KiB);
  if (o.large_dir_count > 0) WriteImageDirectory(out / "roms_large", o.large_dir_count, 32 * KiB);
  fs::create_directories(out / "one_mid");
  WriteFileBytes((out / "one_mid" / "mid.gb").string(), mid);
  fs::create_directories(out / "one_big");
  WriteFileBytes((out / "one_big" / "big.gb").string(), big);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  try {
    WriteInputs(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_bench_inputs: %s\n", error.what());
    return 1;
  }
  return 0;
}
