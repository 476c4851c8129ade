/*
 * Writes encoded blocks and single scan payloads as small seed files, in one folder per kind of
 * data. The given options are turned into three variants, each variant is planned and encoded
 * frame by frame, and a callback stores the frames that have peaks. A few hand-made inputs follow,
 * so that empty and very small cases are present whatever the options say. One writer creates the
 * files and counts them for the return value.
 */
#include <tdfsynth/seeds.hpp>

#include <tdfsynth/block_encoding.hpp>

#include "frame_pipeline.hpp"
#include "plan.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tdfsynth {
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kMaxFrames = 12;
constexpr std::uint32_t kBlocksPerKind = 6;

// Builds names such as frame-0007-scan-0042.bin. The zero padding keeps them in numeric order when
// sorted as text, up to 9999.
std::string numbered(const char* prefix, std::uint32_t a, const char* infix = nullptr, std::uint32_t b = 0) {
  char name[96];
  if (infix != nullptr) {
    std::snprintf(name, sizeof name, "%s-%04u-%s-%04u.bin", prefix, a, infix, b);
  } else {
    std::snprintf(name, sizeof name, "%s-%04u.bin", prefix, a);
  }
  return name;
}

class SeedWriter {
 public:
  explicit SeedWriter(fs::path root) : root_(std::move(root)) {}

  void write(const char* folder, const std::string& name, const std::uint8_t* data, std::size_t size) {
    const fs::path dir = root_ / folder;
    fs::create_directories(dir);
    // A file of the same name is replaced, while other files in the folder stay. A failed open
    // leaves the stream in its fail state, so the check after the write catches it too.
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
      throw std::runtime_error("cannot write " + (dir / name).string());
    }
    ++files_;
  }
  void write(const char* folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    write(folder, name, bytes.data(), bytes.size());
  }
  std::uint64_t files() const { return files_; }

 private:
  fs::path root_;
  std::uint64_t files_ = 0;
};

// Derives the options of one seed kind. Damage is cleared so that the blocks are encoded without
// it.
Options variant(const Options& base, StoreKind store, int compression) {
  Options o = base;
  o.store = store;
  o.compressionType = compression;
  o.frames = std::min(o.frames, kMaxFrames);
  o.damage = DamageOptions{};
  o.calibrationDatabase = false;
  // The cap on frames can leave room for nothing but calibration: with 100 frames, 15 of them
  // calibration, the cap gives 12, and as 15 >= 12 the segment is dropped.
  if (o.calibrationSegment && o.calibrationFrames >= o.frames) {
    o.calibrationSegment = false;
  }
  if (store == StoreKind::SpectraStore) {
    o.msms = MsMsMode::None;
  }
  return o;
}

/// Frames with peaks, at most kBlocksPerKind, spread over the acquisition.
template <typename Visit>
void visitFrames(const Options& options, Visit visit) {
  const detail::Plan plan = detail::makePlan(options);
  detail::FrameEncoder encoder(plan);
  detail::EncodedFrame frame;
  std::uint32_t written = 0;
  // Frames are tried in plan order from the first. Those without peaks do not count towards the
  // limit, so fewer files result if the plan runs out first.
  for (std::uint32_t i = 0; i < plan.frames.size() && written < kBlocksPerKind; ++i) {
    encoder.produce(i, frame);
    if (frame.numPeaks == 0) {
      continue;
    }
    visit(plan.frames[i].id, frame, encoder.peaks());
    ++written;
  }
}

}  // namespace

std::uint64_t writeSeeds(const Options& options, const fs::path& directory) {
  validate(options);
  SeedWriter seeds(directory);
  BlockEncoder encoder;

  // Scan-wise compressed frames: whole blocks and single scan payloads.
  visitFrames(variant(options, StoreKind::FrameStore, 1), [&](std::uint32_t id, detail::EncodedFrame& frame,
                                                              const FramePeaks& peaks) {
    seeds.write("type1-block", numbered("frame", id), frame.block);
    // The largest, the smallest non-empty and a middle scan payload of the frame.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;  // (size, scan)
    // Encoding again with the local encoder makes its scan offsets available. This overwrites
    // frame.block, so the offsets and the bytes cut out below belong to the same encoding.
    encoder.encodeType1(peaks, frame.block);
    const auto& offsets = encoder.lastScanOffsets();
    for (std::uint32_t s = 0; s + 1 < offsets.size(); ++s) {
      // Equal neighbouring offsets mark a scan without payload.
      if (offsets[s + 1] > offsets[s]) {
        sizes.emplace_back(offsets[s + 1] - offsets[s], s);
      }
    }
    std::sort(sizes.begin(), sizes.end());
    std::vector<std::uint32_t> chosen;
    if (!sizes.empty()) {
      // Sizes 8, 20, 35 and 60 select 60, 8 and 35. With one or two candidates the same scan is
      // picked repeatedly; sorting puts the repeats side by side for std::unique.
      chosen = {sizes.back().second, sizes.front().second, sizes[sizes.size() / 2].second};
      std::sort(chosen.begin(), chosen.end());
      chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    }
    for (std::uint32_t s : chosen) {
      seeds.write("type1-scan", numbered("frame", id, "scan", s), frame.block.data() + offsets[s],
                  offsets[s + 1] - offsets[s]);
    }
  });

  // Frame-wise compressed frames.
  visitFrames(variant(options, StoreKind::FrameStore, 2),
              [&](std::uint32_t id, detail::EncodedFrame& frame, const FramePeaks&) {
                seeds.write("type2-block", numbered("frame", id), frame.block);
              });

  // Spectra.
  visitFrames(variant(options, StoreKind::SpectraStore, 2),
              [&](std::uint32_t id, detail::EncodedFrame& frame, const FramePeaks&) {
                seeds.write("type3-block", numbered("spectrum", id), frame.block);
              });

  // The worked examples and empty blocks.
  {
    const std::vector<std::int32_t> words = {5, -3, 0, 7};
    std::vector<std::uint8_t> payload;
    lzfCompress(words.data(), words.size() * sizeof(std::int32_t), payload);
    seeds.write("type1-scan", "example-run-length.bin", payload);

    FramePeaks example;
    example.clear(3);
    example.peaks = {{0, 10}, {2, 0}, {5, 30}};
    // Scan s owns the peaks from scanStart[s] up to scanStart[s + 1]: two in scan 0, one in scan 1
    // and none in scan 2. The list has one entry more than there are scans.
    example.scanStart = {0, 2, 3, 3};
    std::vector<std::uint8_t> block;
    encoder.encodeType1(example, block);
    seeds.write("type1-block", "example.bin", block);
    encoder.encodeType2(example, block);
    seeds.write("type2-block", "example.bin", block);

    FramePeaks empty;
    empty.clear(5);
    encoder.encodeType1(empty, block);
    seeds.write("type1-block", "empty.bin", block);
    encoder.encodeType2(empty, block);
    seeds.write("type2-block", "empty.bin", block);

    const std::vector<std::uint32_t> profile = {0, 3, 7, 3, 0};
    // No line peaks, just the profile; the flag is true only in the call below, which passes
    // widths.
    encoder.encodeType3({}, {}, {}, false, profile, block);
    seeds.write("type3-block", "profile-only.bin", block);
    const std::vector<double> mz = {100.5, 200.25};
    const std::vector<float> intensity = {10.0f, 20.0f};
    const std::vector<float> width = {0.002f, 0.004f};
    encoder.encodeType3(mz, intensity, width, true, profile, block);
    seeds.write("type3-block", "example.bin", block);
  }
  return seeds.files();
}

}  // namespace tdfsynth
