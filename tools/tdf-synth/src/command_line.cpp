/*
 * Turns the command line of the generator into an Options object and supplies its help text. The
 * shared parser in synthcommon walks over the arguments; this code gives it three tables that map
 * an option name, without its dashes, to a small function writing into the Options being built.
 * Presets replace the whole object, flags set one switch, and valued options convert their text
 * and store it. Because these functions write straight into one object, the order of options
 * matters wherever two of them touch the same field. The help text is written by hand and is not
 * derived from the tables.
 */
#include <tdfsynth/command_line.hpp>

#include <synthcommon/option_parser.hpp>
#include <synthcommon/option_values.hpp>

#include <functional>
#include <map>
#include <stdexcept>

namespace tdfsynth {
namespace {

using synthcommon::badOption;
using synthcommon::parseCount;
using synthcommon::parseInteger;
using synthcommon::parseNumber;

}  // namespace

// The text is put together from three pieces: the head, the general part that synthcommon builds
// with the preset and --seeds lines passed to it, and the options of this generator. An option
// added to ownOptions shows up here only when its line and its default are typed in as well.
std::string usage() {
  // Inside the raw strings line breaks and quotes are literal, but a closing parenthesis directly
  // followed by a double quote would end the string early. Indentation in the text is printed as
  // it stands.
  return R"(usage: tdf-synth [options] <output.d>
       tdf-synth --seeds <folder> [options] [<output.d>]

Writes a synthetic trapped-ion-mobility acquisition (analysis.tdf + analysis.tdf_bin, or
analysis.tsf + analysis.tsf_bin) into <output.d> and the planted truth beside it
(<output>.truth.sqlite). The same options and seed always give the same bytes.

)" +
         synthcommon::generalUsage(
             "  --large                   preset: about 430 million peaks (give it first; later options adjust it)\n"
             "  --hard-dense              preset: 7,500 features of every hard kind in 200 MS1 frames (give it\n"
             "                            first; later options adjust it)\n",
             "  --seeds FOLDER            also write single blocks as fuzz seed corpora into FOLDER\n") +
         R"(Store:
  --store tdf|tsf           frame store or spectra store (default tdf)
  --schema 1|2|3            SchemaVersionMajor (default 3)
  --compression 1|2         scan-wise LZF or frame-wise zstd blocks (default 2)
  --polarity +|-            (default +)
  --frames N --scans N --bins N
  --frame-period S --first-frame-time S --accumulation-time MS --ramp-time MS
  --mz-low MZ --mz-high MZ --k0-low K --k0-high K --resolving-power R
  --resolving-power-max R   each feature's resolving power log-uniform between --resolving-power
                            and this
  --mz-tail-min F --mz-tail-max F  each feature's flight-time peaks tail toward higher m/z with a
                            time constant of F sigma, F uniform between the two (default 0: none)
  --mz-model tof1|tof2      calibration generation (default tof1)
  --peak-model counts|profile  counted ions (default) or the sampled flight-time profile: every
                            index within 4 sigma whose rounded intensity is 1 or more, no counting
                            noise
  --pad-bytes N --pad-every K  type 2 blocks of every K-th frame carry N (1-3) bytes after their
                            last word (legal; readers ignore them)
  --zero-peaks N            each scan with peaks also holds up to N (0-64) peaks of intensity 0
  --num-peaks pairs|nonzero|off|null|zero  Frames.NumPeaks: the block's pairs (default), the
                            non-zero ones, 3 more or fewer, NULL or 0 (all legal)
  --index-gap N             type 2 blocks: N unused words between scan index and first scan
  --temperature-drift C     --no-temperature-compensation
Features:
  --features N --mobility-pairs N --interleaved N --weak N --dense N --dense-window S
  --intensity-min X --intensity-max X --rt-sigma-min S --rt-sigma-max S --k0-sigma K
  --k0-sigma-max K          each feature's 1/K0 sigma log-uniform between --k0-sigma and this
  --noise X (peaks per scan) --noise-intensity X --weak-snr X
  --weak-ratio-min X --weak-ratio-max X   weak features beside a co-eluting neighbour at this
                            share of its counts (log-uniform) instead of at --weak-snr
MS/MS:
  --msms none|quelf|auto    (default quelf)
  --msms-per-cycle N --precursors-per-frame N --precursor-repeats N --fragments N
  --fragment-yield X
  --icc-active-msms         IMSICC_Active = 1 for the MS/MS frames
  --scan-range-table precursors|quelf   table holding ScanNumBegin/ScanNumEnd
Calibration:
  --calibration-segment     leading segment with calibrant ions
  --calibration-frames N --calibrant-intensity X
  --mz-shift-ppm X          the store's own m/z calibration reads X ppm high
  --mobility-shift-percent X  the store's own mobility calibration reads X % high
  --calibration-db          write calibration.sqlite with several states
  --no-line-widths          spectra store without line peak widths
Damage (for reader tests):
  --damage truncated-bin|block-size|scan-offsets|zstd-no-size|null-timsid|zstd-bomb|scan-index
                            (repeatable)
  --missing-table NAME      drop a table of the store
  --damage-frame N          the frame to damage (default: see README)
)";
}

namespace {

/// The options of this generator alone, writing into `o`.
synthcommon::OptionTable ownOptions(Options& o) {
  using Setter = std::function<void(const std::string&, const std::string&)>;
  // A setter receives the option name k, which serves for error messages, and the option's text v.
  // The lambdas capture o by reference, so the finished table must not outlive the Options it was
  // built for. A setter looks at its own value only; how that value fits with other options is not
  // considered here.
  const std::map<std::string, Setter> valued = {
      {"store",
       [&](auto& k, auto& v) {
         // Words are compared exactly, so TDF in capitals is refused like any unknown word.
         if (v == "tdf") {
           o.store = StoreKind::FrameStore;
         } else if (v == "tsf") {
           o.store = StoreKind::SpectraStore;
           // A spectra store also switches MS/MS off. As the last write wins, --msms quelf --store
           // tsf ends with None, while --store tsf --msms quelf ends with Quelf. A later --store
           // tdf changes the store back but leaves msms at None.
           o.msms = MsMsMode::None;
         } else {
           badOption(k, "must be tdf or tsf");
         }
       }},
      {"schema", [&](auto& k, auto& v) { o.schemaVersion = parseInteger<int>(k, v); }},
      {"compression", [&](auto& k, auto& v) { o.compressionType = parseInteger<int>(k, v); }},
      {"polarity", [&](auto&, auto& v) { o.polarity = v; }},
      {"frames", [&](auto& k, auto& v) { o.frames = parseCount(k, v); }},
      {"scans", [&](auto& k, auto& v) { o.scans = parseCount(k, v); }},
      {"bins", [&](auto& k, auto& v) { o.bins = parseCount(k, v); }},
      {"frame-period", [&](auto& k, auto& v) { o.framePeriodSeconds = parseNumber(k, v); }},
      {"first-frame-time", [&](auto& k, auto& v) { o.firstFrameTime = parseNumber(k, v); }},
      {"accumulation-time", [&](auto& k, auto& v) { o.accumulationTimeMs = parseNumber(k, v); }},
      {"ramp-time", [&](auto& k, auto& v) { o.rampTimeMs = parseNumber(k, v); }},
      {"mz-low", [&](auto& k, auto& v) { o.mzLow = parseNumber(k, v); }},
      {"mz-high", [&](auto& k, auto& v) { o.mzHigh = parseNumber(k, v); }},
      {"k0-low", [&](auto& k, auto& v) { o.oneOverK0Low = parseNumber(k, v); }},
      {"k0-high", [&](auto& k, auto& v) { o.oneOverK0High = parseNumber(k, v); }},
      {"resolving-power", [&](auto& k, auto& v) { o.resolvingPower = parseNumber(k, v); }},
      {"resolving-power-max", [&](auto& k, auto& v) { o.resolvingPowerMax = parseNumber(k, v); }},
      {"mz-tail-min", [&](auto& k, auto& v) { o.mzTailMin = parseNumber(k, v); }},
      {"mz-tail-max", [&](auto& k, auto& v) { o.mzTailMax = parseNumber(k, v); }},
      {"mz-model",
       [&](auto& k, auto& v) {
         // The accepted words stand here, in the message below and in the usage text, and the
         // three places have to change together.
         if (v == "tof1") {
           o.mzModel = MzModel::Tof1;
         } else if (v == "tof2") {
           o.mzModel = MzModel::Tof2;
         } else {
           badOption(k, "must be tof1 or tof2");
         }
       }},
      {"peak-model",
       [&](auto& k, auto& v) {
         if (v == "counts") {
           o.peakModel = PeakModel::Counts;
         } else if (v == "profile") {
           o.peakModel = PeakModel::Profile;
         } else {
           badOption(k, "must be counts or profile");
         }
       }},
      {"pad-bytes", [&](auto& k, auto& v) { o.padBytes = parseCount(k, v); }},
      {"pad-every", [&](auto& k, auto& v) { o.padEvery = parseCount(k, v); }},
      {"zero-peaks", [&](auto& k, auto& v) { o.zeroPeaks = parseCount(k, v); }},
      {"num-peaks",
       [&](auto& k, auto& v) {
         // The words of this map are repeated in the message below, so a new mode needs an entry
         // in both.
         const std::map<std::string, NumPeaksColumn> modes = {{"pairs", NumPeaksColumn::Pairs},
                                                              {"nonzero", NumPeaksColumn::NonZero},
                                                              {"off", NumPeaksColumn::Off},
                                                              {"null", NumPeaksColumn::Null},
                                                              {"zero", NumPeaksColumn::Zero}};
         const auto mode = modes.find(v);
         // badOption has to leave by an exception: if it returned, the next line would read
         // through the end iterator.
         if (mode == modes.end()) badOption(k, "must be pairs, nonzero, off, null or zero");
         o.numPeaksColumn = mode->second;
       }},
      {"index-gap", [&](auto& k, auto& v) { o.indexGap = parseCount(k, v); }},
      {"temperature-drift", [&](auto& k, auto& v) { o.temperatureDrift = parseNumber(k, v); }},
      {"features", [&](auto& k, auto& v) { o.features = parseCount(k, v); }},
      {"mobility-pairs", [&](auto& k, auto& v) { o.mobilityPairs = parseCount(k, v); }},
      {"interleaved", [&](auto& k, auto& v) { o.interleavedPairs = parseCount(k, v); }},
      {"weak", [&](auto& k, auto& v) { o.weakFeatures = parseCount(k, v); }},
      {"dense", [&](auto& k, auto& v) { o.denseFeatures = parseCount(k, v); }},
      {"dense-window", [&](auto& k, auto& v) { o.denseWindowSeconds = parseNumber(k, v); }},
      {"intensity-min", [&](auto& k, auto& v) { o.intensityMin = parseNumber(k, v); }},
      {"intensity-max", [&](auto& k, auto& v) { o.intensityMax = parseNumber(k, v); }},
      {"rt-sigma-min", [&](auto& k, auto& v) { o.rtSigmaMin = parseNumber(k, v); }},
      {"rt-sigma-max", [&](auto& k, auto& v) { o.rtSigmaMax = parseNumber(k, v); }},
      {"k0-sigma", [&](auto& k, auto& v) { o.oneOverK0Sigma = parseNumber(k, v); }},
      {"k0-sigma-max", [&](auto& k, auto& v) { o.oneOverK0SigmaMax = parseNumber(k, v); }},
      {"noise", [&](auto& k, auto& v) { o.noisePeaksPerScan = parseNumber(k, v); }},
      {"noise-intensity", [&](auto& k, auto& v) { o.noiseIntensityMean = parseNumber(k, v); }},
      {"weak-snr", [&](auto& k, auto& v) { o.weakSignalToNoise = parseNumber(k, v); }},
      {"weak-ratio-min", [&](auto& k, auto& v) { o.weakRatioMin = parseNumber(k, v); }},
      {"weak-ratio-max", [&](auto& k, auto& v) { o.weakRatioMax = parseNumber(k, v); }},
      {"msms",
       [&](auto& k, auto& v) {
         // Each accepted word assigns the mode outright, so the last --msms given decides, also
         // over the None that an earlier --store tsf has set.
         if (v == "none") {
           o.msms = MsMsMode::None;
         } else if (v == "quelf") {
           o.msms = MsMsMode::Quelf;
         } else if (v == "auto") {
           o.msms = MsMsMode::Auto;
         } else {
           badOption(k, "must be none, quelf or auto");
         }
       }},
      {"msms-per-cycle", [&](auto& k, auto& v) { o.msmsFramesPerCycle = parseCount(k, v); }},
      {"precursors-per-frame", [&](auto& k, auto& v) { o.precursorsPerFrame = parseCount(k, v); }},
      {"precursor-repeats", [&](auto& k, auto& v) { o.precursorRepeats = parseCount(k, v); }},
      {"fragments", [&](auto& k, auto& v) { o.fragmentsPerPrecursor = parseCount(k, v); }},
      {"fragment-yield", [&](auto& k, auto& v) { o.fragmentYield = parseNumber(k, v); }},
      {"scan-range-table",
       [&](auto& k, auto& v) {
         // The choice picks the table that carries ScanNumBegin and ScanNumEnd. The word quelf
         // means the QuelfFrameMsMsInfo table here, whereas under --msms it selects a mode; the
         // two settings are stored independently.
         if (v == "precursors") {
           o.scanRangeTable = ScanRangeTable::Precursors;
         } else if (v == "quelf") {
           o.scanRangeTable = ScanRangeTable::QuelfFrameMsMsInfo;
         } else {
           badOption(k, "must be precursors or quelf");
         }
       }},
      {"calibration-frames", [&](auto& k, auto& v) { o.calibrationFrames = parseCount(k, v); }},
      {"calibrant-intensity", [&](auto& k, auto& v) { o.calibrantIntensity = parseNumber(k, v); }},
      {"mz-shift-ppm", [&](auto& k, auto& v) { o.mzShiftPpm = parseNumber(k, v); }},
      {"mobility-shift-percent", [&](auto& k, auto& v) { o.mobilityShiftPercent = parseNumber(k, v); }},
      {"damage",
       [&](auto& k, auto& v) {
         // Each kind raises a flag of its own and none is lowered, so repeated options add up:
         // --damage block-size --damage null-timsid sets both. The missing table and the damaged
         // frame are single fields, where a second value replaces the first.
         if (v == "truncated-bin") {
           o.damage.truncateBinary = true;
         } else if (v == "block-size") {
           o.damage.inconsistentBlockSize = true;
         } else if (v == "scan-offsets") {
           o.damage.inconsistentScanOffsets = true;
         } else if (v == "zstd-no-size") {
           o.damage.zstdWithoutContentSize = true;
         } else if (v == "null-timsid") {
           o.damage.nullTimsId = true;
         } else if (v == "zstd-bomb") {
           o.damage.zstdBomb = true;
         } else if (v == "scan-index") {
           o.damage.scanIndexBeyondContent = true;
         } else {
           // The refused word is quoted because the option can be repeated, and its name alone
           // would not tell which use was wrong.
           badOption(k, "unknown damage \"" + v + "\"");
         }
       }},
      {"missing-table", [&](auto&, auto& v) { o.damage.missingTable = v; }},
      {"damage-frame", [&](auto& k, auto& v) { o.damage.frame = parseCount(k, v); }},
  };
  // Flags take no value. Those starting with no- store false and the others true. There is no
  // opposite spelling, so a flag once given stays in force unless a later preset overwrites the
  // whole object.
  const std::map<std::string, std::function<void()>> flags = {
      {"calibration-segment", [&] { o.calibrationSegment = true; }},
      {"calibration-db", [&] { o.calibrationDatabase = true; }},
      {"no-temperature-compensation", [&] { o.temperatureCompensation = false; }},
      {"no-line-widths", [&] { o.linePeakWidths = false; }},
      {"icc-active-msms", [&] { o.iccActiveMsMs = true; }},
  };

  // A preset assigns a complete Options object, which discards what earlier options wrote:
  // --frames 50 --large loses the 50, while --large --frames 50 keeps it. The other setters still
  // work afterwards, because o remains the same object with new contents.
  const std::map<std::string, std::function<void()>> presets = {
      {"large", [&] { o = Options::large(); }},
      {"hard-dense", [&] { o = Options::hardDense(); }},
  };
  // The members are filled by position. presets and flags have the same type, so swapping them
  // would still compile, and the parser would then take one group for the other.
  return {presets, flags, valued};
}

}  // namespace

// The parser is handed ownOptions as a function and not a finished table, so that the table can be
// bound to the Options object being filled. validate goes in beside it. A new option therefore
// needs changes in ownOptions and usage, but none here.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  return synthcommon::parseCommandLine<Options>(arguments, ownOptions, validate);
}

}  // namespace tdfsynth
