/*
 * Writes a complete synthetic data directory: the binary file of frame blocks, the store database,
 * an optional calibration database and the truth file. generate() makes the plan, then streams
 * encoded frames from runFrames() into the binary while filling the truth record of each frame.
 * Faults that concern the file or the database are applied after that, and the databases and the
 * truth file come last because they are written from the finished records.
 */
#include <tdfsynth/generator.hpp>

#include <synthcommon/output_directory.hpp>
#include <synthcommon/truth_file.hpp>

#include "frame_pipeline.hpp"
#include "plan.hpp"
#include "store_writer.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace tdfsynth {
namespace fs = std::filesystem;

namespace {

// Covers both store kinds, whichever is being generated, and SQLite's side files (-wal, -shm,
// -journal) that an interrupted run can leave behind.
const std::set<std::string>& ownFileNames() {
  static const std::set<std::string> names = {
      "analysis.tdf",       "analysis.tdf_bin",       "analysis.tsf",           "analysis.tsf_bin",
      "calibration.sqlite", "calibration.sqlite-wal", "calibration.sqlite-shm", "analysis.tdf-journal",
      "analysis.tsf-journal"};
  return names;
}

}  // namespace

GenerationResult generate(const Options& options, const fs::path& dDirectory) {
  // Planning comes before the directory is prepared, so options that makePlan() rejects leave an
  // existing directory as it was.
  detail::Plan plan = detail::makePlan(options);
  GenerationResult result;
  synthcommon::GenerationCleanup cleanup;
  const synthcommon::OutputPaths paths =
      synthcommon::prepareOutputDirectory(dDirectory, ownFileNames(), options.overwrite, cleanup);
  result.dDirectory = paths.dDirectory;
  result.truthFile = paths.truthFile;

  const bool tdf = options.store == StoreKind::FrameStore;
  const fs::path database = result.dDirectory / (tdf ? "analysis.tdf" : "analysis.tsf");
  const fs::path binary = result.dDirectory / (tdf ? "analysis.tdf_bin" : "analysis.tsf_bin");
  // Registered before any of these files is created, so that an exception at any later step finds
  // them on the list.
  cleanup.file(binary);
  cleanup.file(database);
  cleanup.file(result.dDirectory / "calibration.sqlite");
  cleanup.file(result.dDirectory / "calibration.sqlite-wal");
  cleanup.file(result.dDirectory / "calibration.sqlite-shm");
  cleanup.file(result.truthFile);

  const unsigned threads = synthcommon::workerThreads(options.threads);

  synthcommon::Truth& truth = result.truth;
  truth = plan.truth;
  // Sized up front because the sink fills the records by frame index, parallel to plan.frames.
  truth.frames.resize(plan.frames.size());
  std::uint64_t offset = 0;
  std::uint64_t peaks = 0;
  std::uint64_t maxPeaksPerScan = 0;
  std::vector<std::optional<std::int64_t>> numPeaksColumn(plan.frames.size());
  {
    std::ofstream out(binary, std::ios::binary | std::ios::trunc);
    if (!out) {
      throw std::runtime_error("cannot create " + binary.string());
    }
    const auto start = std::chrono::steady_clock::now();
    // The sink runs in frame order, which is what lets it append blocks one after another and keep
    // plain running totals.
    detail::runFrames(plan, threads, [&](std::uint32_t index, detail::EncodedFrame& frame) {
      const detail::FramePlan& p = plan.frames[index];
      synthcommon::FrameTruth& f = truth.frames[index];
      f.id = p.id;
      f.time = p.time;
      f.msmsType = p.msmsType;
      f.segment = p.segment;
      f.iccActive = options.iccActiveMsMs && p.msmsType != 0;
      f.t1 = p.t1;
      f.t2 = p.t2;
      f.temperatureFactor = p.g;
      // The offset at which the block starts: blocks of 100 and 250 bytes get 0 and 100, and the
      // next one 350. It is advanced after the write below.
      f.timsId = static_cast<std::int64_t>(offset);
      f.blockSize = frame.block.size();
      f.numPeaks = frame.numPeaks;
      numPeaksColumn[index] = detail::storedNumPeaks(options, p.id, frame.numPeaks, frame.nonZeroPeaks);
      f.summedIntensity = frame.summedIntensity;
      f.maxIntensity = frame.maxIntensity;
      f.noiseIntensity = frame.tally.noise;
      f.featureIntensity = frame.tally.features;
      f.fragmentIntensity = frame.tally.fragments;
      f.calibrantIntensity = frame.tally.calibrants;
      // A feature elutes over several frames, so its observed counts add up across them.
      for (const auto& [feature, count] : frame.tally.perFeature) {
        truth.features[feature].observedIntensity += count;
      }
      peaks += frame.numPeaks;
      maxPeaksPerScan = std::max(maxPeaksPerScan, frame.maxPeaksPerScan);
      out.write(reinterpret_cast<const char*>(frame.block.data()), static_cast<std::streamsize>(frame.block.size()));
      // Checked after each block, so that a full disk ends the run at once instead of after all
      // frames are built.
      if (!out) {
        throw std::runtime_error("cannot write " + binary.string());
      }
      offset += frame.block.size();
    });
    // Closed explicitly because buffered data may fail to reach the disk at this point, and the
    // destructor would not report it.
    out.close();
    if (!out) {
      throw std::runtime_error("cannot write " + binary.string());
    }
    // Covers building, encoding and writing the binary, but neither planning nor the databases.
    result.statistics.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  result.statistics.frames = plan.frames.size();
  result.statistics.peaks = peaks;
  result.statistics.binaryBytes = offset;
  result.statistics.threads = threads;

  // Planted faults.
  const DamageOptions& d = options.damage;
  // A frame id, not an index: ids count from 1, hence the damaged - 1 in the lookups below.
  const std::uint32_t damaged = plan.damageFrame;
  // The faults inside a block were already put there by FrameEncoder::produce(); this and the next
  // four branches just record them in the truth.
  if (d.inconsistentBlockSize) {
    truth.damage.push_back({"block-size", damaged, tdf && options.compressionType == 1
                                                       ? "numScans word of the block is 3 above the frame's"
                                                       : "block size word is 64 above the block's size"});
  }
  if (d.inconsistentScanOffsets) {
    truth.damage.push_back({"scan-offsets", damaged, "one scan offset lies before its predecessor"});
  }
  if (d.zstdWithoutContentSize) {
    truth.damage.push_back({"zstd-no-size", damaged, "the block's zstd frames record no content size"});
  }
  if (d.zstdBomb) {
    truth.damage.push_back({"zstd-bomb", damaged, "the block's zstd frame holds 1073741824 zero bytes"});
  }
  if (d.scanIndexBeyondContent) {
    truth.damage.push_back({"scan-index", damaged, "one scan of the block starts beyond its content's words"});
  }
  // The block itself stays in the binary file. The record changes here, ahead of
  // writeStoreDatabase(), which receives truth.frames.
  if (d.nullTimsId) {
    truth.frames[damaged - 1].timsId = -1;
    truth.damage.push_back({"null-timsid", damaged, "TimsId is NULL"});
  }
  if (d.truncateBinary) {
    const synthcommon::FrameTruth& f = truth.frames[damaged - 1];
    // For a block at offset 1000 of 300 bytes the file ends at 1150, halfway through it, and the
    // blocks of later frames are gone. binaryBytes in the statistics keeps the size before the
    // cut.
    const std::uint64_t cut = static_cast<std::uint64_t>(f.timsId < 0 ? 0 : f.timsId) + f.blockSize / 2;
    fs::resize_file(binary, cut);
    truth.damage.push_back({"truncated-bin", damaged, "binary file cut to " + std::to_string(cut) + " bytes"});
  }
  // Frame 0 marks a fault that belongs to no single frame.
  if (!d.missingTable.empty()) {
    truth.damage.push_back({"missing-table", 0, d.missingTable});
  }

  detail::writeStoreDatabase(plan, truth.frames, numPeaksColumn, maxPeaksPerScan, database);
  if (options.calibrationDatabase) {
    detail::writeCalibrationDatabase(plan, result.dDirectory / "calibration.sqlite");
  }
  synthcommon::writeTruth(truth, result.truthFile);
  // Comes after the last write, so that a failure in either database or in the truth file is still
  // covered by the cleanup.
  cleanup.disarm();
  return result;
}

}  // namespace tdfsynth
