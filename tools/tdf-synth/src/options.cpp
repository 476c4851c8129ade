/*
 * Supplies two option presets, checks a complete set of options, and turns options into text.
 * validate throws std::invalid_argument at the first broken rule, naming the option, so code that
 * runs after it can rely on the ranges and combinations it enforces. describe lists the settings
 * as key and value pairs, using the toString overloads for enums. droppableTables serves validate
 * as the list of table names that may be left out for each kind of store. No state is shared apart
 * from those constant lists.
 */
#include <tdfsynth/options.hpp>

#include <synthcommon/number_text.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tdfsynth {
namespace {

// Every failed check ends here, so all messages share one form, such as "option scans: must be
// between 1 and 131072". It does not return, so callers need no code after it.
[[noreturn]] void reject(const std::string& option, const std::string& problem) {
  throw std::invalid_argument("option " + option + ": " + problem);
}

// NaN makes ordinary comparisons false and would slip through a plain range test, so the helpers
// below call this first.
void requireFinite(double value, const char* option) {
  if (!std::isfinite(value)) {
    reject(option, "must be a finite number");
  }
}

// Zero is refused here; requireNonNegative is the variant for options where 0 is a valid setting.
void requirePositive(double value, const char* option) {
  requireFinite(value, option);
  if (value <= 0.0) {
    reject(option, "must be greater than 0");
  }
}

void requireNonNegative(double value, const char* option) {
  requireFinite(value, option);
  if (value < 0.0) {
    reject(option, "must not be negative");
  }
}

}  // namespace

// Long run with many features: 10000 regular, 400 from mobility pairs, 400 from interleaved pairs,
// 500 weak and 2000 dense, 13300 in total. Fields not set here keep their defaults, and the result
// is not validated at this point.
Options Options::large() {
  Options o;
  o.frames = 4500;
  o.scans = 918;
  o.bins = 400000;
  o.features = 10000;
  o.mobilityPairs = 200;
  o.interleavedPairs = 200;
  o.weakFeatures = 500;
  o.denseFeatures = 2000;
  o.denseWindowSeconds = 20.0;
  o.intensityMin = 5.0e3;
  o.intensityMax = 3.0e5;
  o.rtSigmaMin = 2.0;
  o.rtSigmaMax = 5.0;
  o.oneOverK0Sigma = 0.01;
  // Multiplied by the 918 scans this means about 18360 noise peaks per frame, well below the limit
  // in validate.
  o.noisePeaksPerScan = 20.0;
  // The precursor and fragment settings take effect only if msms is switched on; planMsMs returns
  // early when it is None.
  o.precursorsPerFrame = 12;
  o.precursorRepeats = 2;
  o.fragmentsPerPrecursor = 12;
  return o;
}

// Shorter run that crowds 7500 features into 600 frames: 2000 regular, 750 and 600 from the two
// kinds of pairs, 600 weak and 3550 dense. Peaks are narrower in time than in the large preset.
Options Options::hardDense() {
  Options o;
  o.frames = 600;
  o.scans = 918;
  o.features = 2000;
  o.mobilityPairs = 375;
  o.interleavedPairs = 300;
  o.weakFeatures = 600;
  // A maximum above 0 selects ratio-based weak features, which validate accepts only together with
  // regular or dense features. Both are present here.
  o.weakRatioMin = 1.0 / 250.0;
  o.weakRatioMax = 1.0 / 40.0;
  o.denseFeatures = 3550;
  o.denseWindowSeconds = 20.0;
  o.intensityMin = 1.0e4;
  o.intensityMax = 2.0e5;
  o.rtSigmaMin = 0.5;
  o.rtSigmaMax = 1.5;
  o.noisePeaksPerScan = 2.0;
  return o;
}

// Checks run in order and stop at the first failure, so one call reports one problem. Some later
// checks lean on earlier ones, so keep the order when adding rules.
void validate(const Options& o) {
  if (o.schemaVersion < 1 || o.schemaVersion > 3) {
    reject("schema", "must be 1, 2 or 3");
  }
  // The compression type is ignored for a spectra store, so any value passes there.
  if (o.store == StoreKind::FrameStore && o.compressionType != 1 && o.compressionType != 2) {
    reject("compression", "must be 1 or 2 for a frame store");
  }
  // makePlan treats everything other than "-" as positive, so other spellings have to be stopped
  // here.
  if (o.polarity != "+" && o.polarity != "-") {
    reject("polarity", "must be \"+\" or \"-\"");
  }
  if (o.frames < 1 || o.frames > 10000000) {
    reject("frames", "must be between 1 and 10000000");
  }
  // At least one scan is required because the planners clamp scan numbers to the interval from 0
  // to scans - 1, which would be empty for 0.
  if (o.scans < 1 || o.scans > 131072) {
    reject("scans", "must be between 1 and 131072");
  }
  if (o.bins < 1000 || o.bins > 100000000) {
    reject("bins", "must be between 1000 and 100000000");
  }
  // A period above 0 makes the frame times increase from frame to frame.
  requirePositive(o.framePeriodSeconds, "frame-period");
  requireNonNegative(o.firstFrameTime, "first-frame-time");
  requirePositive(o.accumulationTimeMs, "accumulation-time");
  requirePositive(o.rampTimeMs, "ramp-time");
  requirePositive(o.mzLow, "mz-low");
  requirePositive(o.mzHigh, "mz-high");
  // Both ends are known to be finite here. With mz-low 100, mz-high must be 150 or more, which
  // keeps the span used by the calibration well above zero.
  if (o.mzHigh < o.mzLow + 50.0) {
    reject("mz-high", "must lie at least 50 above mz-low");
  }
  if (o.mzHigh > 20000.0) {
    reject("mz-high", "must not exceed 20000");
  }
  requirePositive(o.oneOverK0Low, "k0-low");
  requirePositive(o.oneOverK0High, "k0-high");
  // The gap keeps the mobility fit solvable, as it divides the difference of the inverse limits
  // over the ramp. For k0-low 0.6, k0-high must be above 0.63.
  if (o.oneOverK0High <= o.oneOverK0Low * 1.05 || o.oneOverK0High > 5.0) {
    reject("k0-high", "must lie above k0-low (by at least 5 %) and not above 5");
  }
  // The isfinite test is needed for NaN, for which both comparisons are false.
  if (o.resolvingPower < 1000.0 || o.resolvingPower > 1.0e7 || !std::isfinite(o.resolvingPower)) {
    reject("resolving-power", "must be between 1000 and 10000000");
  }
  // 0 stands for no upper value. Otherwise the maximum may equal resolving-power but not lie below
  // it; the negated comparison also catches NaN.
  if (o.resolvingPowerMax != 0.0 &&
      (!(o.resolvingPowerMax >= o.resolvingPower) || o.resolvingPowerMax > 1.0e7 || !std::isfinite(o.resolvingPowerMax))) {
    reject("resolving-power-max", "must be 0 or lie between resolving-power and 10000000");
  }
  requireNonNegative(o.mzTailMin, "mz-tail-min");
  requireNonNegative(o.mzTailMax, "mz-tail-max");
  // Both tails may be 0, and equal values are allowed.
  if (o.mzTailMax > 20.0 || o.mzTailMin > o.mzTailMax) {
    reject("mz-tail-max", "must lie between mz-tail-min and 20");
  }
  if (o.padBytes > 3) {
    reject("pad-bytes", "must be between 0 and 3 (a fourth byte would be another word)");
  }
  // Padding of 0 is accepted for every store, so this rule applies only once padding is requested.
  if (o.padBytes > 0 && (o.store != StoreKind::FrameStore || o.compressionType != 2)) {
    reject("pad-bytes", "pads frame-wise compressed blocks only (--store tdf --compression 2)");
  }
  // Checked even when pad-bytes is 0, so the interval is at least 1 in any validated options.
  if (o.padEvery < 1 || o.padEvery > 1000000) {
    reject("pad-every", "must be between 1 and 1000000");
  }
  if (o.zeroPeaks > 64) {
    reject("zero-peaks", "must be between 0 and 64");
  }
  if (o.zeroPeaks > 0 && o.store != StoreKind::FrameStore) {
    reject("zero-peaks", "needs a frame store (--store tdf)");
  }
  // Pairs is the one setting that a spectra store accepts.
  if (o.numPeaksColumn != NumPeaksColumn::Pairs && o.store != StoreKind::FrameStore) {
    reject("num-peaks", "needs a frame store: a spectra store's NumPeaks counts its line spectrum");
  }
  if (o.indexGap > 1000000) {
    reject("index-gap", "must be between 0 and 1000000");
  }
  // As with padding, a gap of 0 passes for any store and compression type.
  if (o.indexGap > 0 && (o.store != StoreKind::FrameStore || o.compressionType != 2)) {
    reject("index-gap", "needs frame-wise compressed blocks (--store tdf --compression 2)");
  }
  requireNonNegative(o.temperatureDrift, "temperature-drift");
  if (o.temperatureDrift > 10.0) {
    reject("temperature-drift", "must not exceed 10 degrees");
  }
  // Summed in 64 bits so that large 32-bit counts cannot wrap around and pass the limit. Each pair
  // counts as two features: 200 mobility pairs add 400.
  const std::uint64_t featureCount = std::uint64_t{o.features} + 2u * std::uint64_t{o.mobilityPairs} +
                                     2u * std::uint64_t{o.interleavedPairs} + o.weakFeatures + o.denseFeatures;
  if (featureCount > 5000000) {
    reject("features", "more than 5000000 features in total");
  }
  requirePositive(o.denseWindowSeconds, "dense-window");
  requirePositive(o.intensityMin, "intensity-min");
  requirePositive(o.intensityMax, "intensity-max");
  // Equal limits are allowed and give a range of a single value.
  if (o.intensityMax < o.intensityMin || o.intensityMax > 1.0e12) {
    reject("intensity-max", "must lie between intensity-min and 1e12");
  }
  requirePositive(o.rtSigmaMin, "rt-sigma-min");
  requirePositive(o.rtSigmaMax, "rt-sigma-max");
  if (o.rtSigmaMax < o.rtSigmaMin) {
    reject("rt-sigma-max", "must not lie below rt-sigma-min");
  }
  requirePositive(o.oneOverK0Sigma, "k0-sigma");
  if (o.oneOverK0Sigma > 0.2) {
    reject("k0-sigma", "must not exceed 0.2");
  }
  // Zero is allowed here, unlike for k0-sigma, and the two values are not compared with each
  // other.
  requireNonNegative(o.oneOverK0SigmaMax, "k0-sigma-max");
  if (o.oneOverK0SigmaMax > 0.2) {
    reject("k0-sigma-max", "must not exceed 0.2");
  }
  requireNonNegative(o.noisePeaksPerScan, "noise");
  // The product is computed in floating point, so it cannot overflow. With 918 scans the limit is
  // reached at roughly 54466 peaks per scan.
  if (o.noisePeaksPerScan * o.scans > 5.0e7) {
    reject("noise", "more than 50 million noise peaks per frame (noise times scans)");
  }
  requireFinite(o.noiseIntensityMean, "noise-intensity");
  if (o.noiseIntensityMean < 1.0 || o.noiseIntensityMean > 1000.0) {
    reject("noise-intensity", "must be between 1 and 1000");
  }
  requirePositive(o.weakSignalToNoise, "weak-snr");
  requireNonNegative(o.weakRatioMin, "weak-ratio-min");
  requireNonNegative(o.weakRatioMax, "weak-ratio-max");
  // A maximum of 0 turns the ratio mode off. Once it is on, the minimum must be above 0, so a
  // range such as 0.004 to 0.025 passes while 0 to 0.025 does not.
  if (o.weakRatioMax > 0.0) {
    if (o.weakRatioMin <= 0.0 || o.weakRatioMin > o.weakRatioMax || o.weakRatioMax > 1.0) {
      reject("weak-ratio-max", "needs 0 < weak-ratio-min <= weak-ratio-max <= 1");
    }
    // The sum cannot wrap, since the total feature count was limited above. Pairs do not count as
    // neighbours here.
    if (o.weakFeatures > 0 && o.features + o.denseFeatures == 0) {
      reject("weak-ratio-max", "weak features beside a neighbour need regular or dense features");
    }
  } else if (o.weakRatioMin > 0.0) {
    // Reached only with a maximum of 0, where a minimum alone would have no effect.
    reject("weak-ratio-min", "needs weak-ratio-max as well");
  }
  if (o.store == StoreKind::SpectraStore && o.msms != MsMsMode::None) {
    reject("msms", "a spectra store holds MS1 spectra only; use --msms none");
  }
  // Ignored without MS/MS, because planFrames then uses 0 MS/MS frames per cycle whatever the
  // option says.
  if (o.msms != MsMsMode::None && (o.msmsFramesPerCycle < 1 || o.msmsFramesPerCycle > 100)) {
    reject("msms-per-cycle", "must be between 1 and 100");
  }
  // This limit and the next two apply even when msms is none.
  if (o.precursorsPerFrame < 1 || o.precursorsPerFrame > 1000) {
    reject("precursors-per-frame", "must be between 1 and 1000");
  }
  if (o.precursorRepeats < 1 || o.precursorRepeats > 100) {
    reject("precursor-repeats", "must be between 1 and 100");
  }
  // Zero passes, which asks for precursors without fragments.
  if (o.fragmentsPerPrecursor > 1000) {
    reject("fragments", "must not exceed 1000");
  }
  requireNonNegative(o.fragmentYield, "fragment-yield");
  if (o.calibrationSegment) {
    // Staying strictly below the frame count leaves at least one frame after the calibration
    // segment. A run of a single frame therefore cannot have such a segment.
    if (o.calibrationFrames < 1 || o.calibrationFrames >= o.frames) {
      reject("calibration-frames", "must be at least 1 and below the number of frames");
    }
  }
  requireNonNegative(o.calibrantIntensity, "calibrant-intensity");
  requireFinite(o.mzShiftPpm, "mz-shift-ppm");
  // 1000 ppm corresponds to a factor of 1.001 on the stored m/z; the sign may go either way.
  if (std::abs(o.mzShiftPpm) > 1000.0) {
    reject("mz-shift-ppm", "must lie within +-1000 ppm");
  }
  requireFinite(o.mobilityShiftPercent, "mobility-shift-percent");
  if (std::abs(o.mobilityShiftPercent) > 20.0) {
    reject("mobility-shift-percent", "must lie within +-20 %");
  }
  if (o.threads > 1024) {
    reject("threads", "must not exceed 1024");
  }

  const DamageOptions& d = o.damage;
  // The damage switches below act on particular block layouts, so each is refused where the chosen
  // store or compression lacks that layout.
  const bool frameStore = o.store == StoreKind::FrameStore;
  if (d.inconsistentScanOffsets && !(frameStore && o.compressionType == 1)) {
    reject("damage scan-offsets", "needs a frame store with compression type 1");
  }
  // Unlike the neighbouring checks this one also lets a spectra store through, whatever its
  // compression option says.
  if (d.zstdWithoutContentSize && frameStore && o.compressionType == 1) {
    reject("damage zstd-no-size", "needs zstd blocks (compression type 2 or a spectra store)");
  }
  if (d.zstdBomb && !(frameStore && o.compressionType == 2)) {
    reject("damage zstd-bomb", "needs a frame store with compression type 2");
  }
  if (d.scanIndexBeyondContent && !(frameStore && o.compressionType == 2)) {
    reject("damage scan-index", "needs a frame store with compression type 2");
  }
  // An empty name means that no table is left out. Otherwise the match is exact, including upper
  // and lower case.
  if (!d.missingTable.empty()) {
    const auto& names = droppableTables(o.store);
    if (std::find(names.begin(), names.end(), d.missingTable) == names.end()) {
      reject("missing-table", "\"" + d.missingTable + "\" is not a table of this store");
    }
  }
  // Frame ids start at 1, so the last valid one equals the frame count.
  if (d.frame > o.frames) {
    reject("damage-frame", "must name an existing frame (1 to " + std::to_string(o.frames) + ")");
  }
}

// Returns the pairs in a fixed order, so equal options give equal lists. Nothing is validated
// here. The thread count is not part of the list; a new option has to be added by hand to appear.
std::vector<std::pair<std::string, std::string>> describe(const Options& o) {
  std::vector<std::pair<std::string, std::string>> out;
  // The value is taken by copy and then moved into the list, so temporaries from to_string and
  // numberText are not copied again.
  auto add = [&out](const char* key, std::string value) { out.emplace_back(key, std::move(value)); };
  // Switches become "1" or "0", in line with the numeric text of the other values.
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  add("seed", std::to_string(o.seed));
  add("schema", std::to_string(o.schemaVersion));
  add("compression", std::to_string(o.compressionType));
  add("store", toString(o.store));
  add("polarity", o.polarity);
  add("frames", std::to_string(o.frames));
  add("scans", std::to_string(o.scans));
  add("bins", std::to_string(o.bins));
  add("frame-period", synthcommon::numberText(o.framePeriodSeconds));
  add("first-frame-time", synthcommon::numberText(o.firstFrameTime));
  add("accumulation-time", synthcommon::numberText(o.accumulationTimeMs));
  add("ramp-time", synthcommon::numberText(o.rampTimeMs));
  add("mz-low", synthcommon::numberText(o.mzLow));
  add("mz-high", synthcommon::numberText(o.mzHigh));
  add("k0-high", synthcommon::numberText(o.oneOverK0High));
  add("k0-low", synthcommon::numberText(o.oneOverK0Low));
  add("resolving-power", synthcommon::numberText(o.resolvingPower));
  add("resolving-power-max", synthcommon::numberText(o.resolvingPowerMax));
  add("mz-tail-min", synthcommon::numberText(o.mzTailMin));
  add("mz-tail-max", synthcommon::numberText(o.mzTailMax));
  add("mz-model", toString(o.mzModel));
  add("peak-model", toString(o.peakModel));
  add("pad-bytes", std::to_string(o.padBytes));
  add("pad-every", std::to_string(o.padEvery));
  add("zero-peaks", std::to_string(o.zeroPeaks));
  add("num-peaks", toString(o.numPeaksColumn));
  add("index-gap", std::to_string(o.indexGap));
  add("temperature-drift", synthcommon::numberText(o.temperatureDrift));
  add("temperature-compensation", flag(o.temperatureCompensation));
  add("features", std::to_string(o.features));
  add("mobility-pairs", std::to_string(o.mobilityPairs));
  add("interleaved", std::to_string(o.interleavedPairs));
  add("weak", std::to_string(o.weakFeatures));
  add("dense", std::to_string(o.denseFeatures));
  add("dense-window", synthcommon::numberText(o.denseWindowSeconds));
  add("intensity-min", synthcommon::numberText(o.intensityMin));
  add("intensity-max", synthcommon::numberText(o.intensityMax));
  add("rt-sigma-min", synthcommon::numberText(o.rtSigmaMin));
  add("rt-sigma-max", synthcommon::numberText(o.rtSigmaMax));
  add("k0-sigma", synthcommon::numberText(o.oneOverK0Sigma));
  add("k0-sigma-max", synthcommon::numberText(o.oneOverK0SigmaMax));
  add("noise", synthcommon::numberText(o.noisePeaksPerScan));
  add("noise-intensity", synthcommon::numberText(o.noiseIntensityMean));
  add("weak-snr", synthcommon::numberText(o.weakSignalToNoise));
  add("weak-ratio-min", synthcommon::numberText(o.weakRatioMin));
  add("weak-ratio-max", synthcommon::numberText(o.weakRatioMax));
  add("msms", toString(o.msms));
  add("msms-per-cycle", std::to_string(o.msmsFramesPerCycle));
  add("precursors-per-frame", std::to_string(o.precursorsPerFrame));
  add("precursor-repeats", std::to_string(o.precursorRepeats));
  add("scan-range-table", toString(o.scanRangeTable));
  add("fragments", std::to_string(o.fragmentsPerPrecursor));
  add("fragment-yield", synthcommon::numberText(o.fragmentYield));
  add("icc-active-msms", flag(o.iccActiveMsMs));
  add("calibration-segment", flag(o.calibrationSegment));
  add("calibration-frames", std::to_string(o.calibrationFrames));
  add("calibrant-intensity", synthcommon::numberText(o.calibrantIntensity));
  add("mz-shift-ppm", synthcommon::numberText(o.mzShiftPpm));
  add("mobility-shift-percent", synthcommon::numberText(o.mobilityShiftPercent));
  add("calibration-db", flag(o.calibrationDatabase));
  add("line-peak-widths", flag(o.linePeakWidths));
  add("damage-truncated-bin", flag(o.damage.truncateBinary));
  add("damage-block-size", flag(o.damage.inconsistentBlockSize));
  add("damage-scan-offsets", flag(o.damage.inconsistentScanOffsets));
  add("damage-zstd-no-size", flag(o.damage.zstdWithoutContentSize));
  add("damage-null-timsid", flag(o.damage.nullTimsId));
  add("damage-zstd-bomb", flag(o.damage.zstdBomb));
  add("damage-scan-index", flag(o.damage.scanIndexBeyondContent));
  add("missing-table", o.damage.missingTable);
  add("damage-frame", std::to_string(o.damage.frame));
  return out;
}

// The lists are built once, on first use, and live until the program ends, so callers may keep the
// returned reference. The spectra store's list has no mobility calibration and no precursor or
// MS/MS tables.
const std::vector<std::string>& droppableTables(StoreKind store) {
  static const std::vector<std::string> frameStore = {
      "GlobalMetadata",   "PropertyDefinitions", "PropertyGroups",     "GroupProperties", "Segments",
      "MzCalibration",    "TimsCalibration",     "Frames",             "Precursors",      "QuelfFrameMsMsInfo",
      "FrameMsMsInfo",    "CalibrationInfo"};
  static const std::vector<std::string> spectraStore = {
      "GlobalMetadata", "PropertyDefinitions", "PropertyGroups", "GroupProperties", "Segments",
      "MzCalibration",  "Frames",              "CalibrationInfo"};
  return store == StoreKind::FrameStore ? frameStore : spectraStore;
}

std::string toString(StoreKind value) { return value == StoreKind::FrameStore ? "tdf" : "tsf"; }

std::string toString(MsMsMode value) {
  // There is no default case, so compilers can warn when a new enumerator lacks a text. The return
  // after the switch covers values outside the enumeration.
  switch (value) {
    case MsMsMode::None: return "none";
    case MsMsMode::Quelf: return "quelf";
    case MsMsMode::Auto: return "auto";
  }
  return "none";
}

std::string toString(ScanRangeTable value) {
  return value == ScanRangeTable::Precursors ? "precursors" : "quelf";
}

std::string toString(MzModel value) { return value == MzModel::Tof1 ? "tof1" : "tof2"; }

std::string toString(PeakModel value) { return value == PeakModel::Counts ? "counts" : "profile"; }

// These texts appear as the num-peaks value in describe. A value outside the enumeration falls
// back to "pairs".
std::string toString(NumPeaksColumn value) {
  switch (value) {
    case NumPeaksColumn::Pairs:
      return "pairs";
    case NumPeaksColumn::NonZero:
      return "nonzero";
    case NumPeaksColumn::Off:
      return "off";
    case NumPeaksColumn::Null:
      return "null";
    case NumPeaksColumn::Zero:
      return "zero";
  }
  return "pairs";
}

}  // namespace tdfsynth
