#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tdfsynth {

/// Which store the generator writes into the ".d" directory.
enum class StoreKind {
  FrameStore,   ///< analysis.tdf + analysis.tdf_bin (frames of mobility scans)
  SpectraStore  ///< analysis.tsf + analysis.tsf_bin (one line and one profile spectrum per row)
};

/// The kind of MS/MS frames that follow each MS1 frame.
enum class MsMsMode {
  None,   ///< MS1 frames only
  Quelf,  ///< parallel-accumulation frames (MsMsType 8) with Precursors and QuelfFrameMsMsInfo
  Auto    ///< one precursor per frame (MsMsType 2) described in FrameMsMsInfo
};

/// The table that holds ScanNumBegin and ScanNumEnd of a QUELF precursor (never both).
enum class ScanRangeTable { Precursors, QuelfFrameMsMsInfo };

/// The generation of the time-of-flight calibration stored in MzCalibration (model type 1).
enum class MzModel {
  Tof1,  ///< c0, c1, c2 with c3 = dm = 0
  Tof2   ///< c0, c1, c2, c3, dm with a non-zero mass shift
};

/// How the raw peaks of an ion are drawn in each scan.
enum class PeakModel {
  Counts,  ///< counted ions: a Poisson number of ions, each at its own flight time
  Profile  ///< the sampled flight-time profile: every index within 4 sigma whose rounded
           ///< A g(index) is at least 1 (g of FWHM m/z / resolving power), no counting noise
};

/// What Frames.NumPeaks of a frame store holds. The format leaves it to the writer: the readers
/// of frame blocks do not rely on it.
enum class NumPeaksColumn {
  Pairs,    ///< the (delta, intensity) pairs (run-length words) of the block, zeros included
  NonZero,  ///< only the peaks of non-zero intensity
  Off,      ///< the pairs 3 more (even frame ids) or 3 fewer (odd ids, never below 0)
  Null,     ///< NULL
  Zero      ///< 0
};

/// Faults planted on purpose for reader tests. All are off by default.
struct DamageOptions {
  bool truncateBinary = false;           ///< the binary file ends inside the damaged frame's block
  bool inconsistentBlockSize = false;    ///< the block header disagrees with the bytes that follow
  bool inconsistentScanOffsets = false;  ///< type 1 only: one scan offset decreases
  bool zstdWithoutContentSize = false;   ///< type 2 / 3: the damaged block's zstd frame records no size
  bool nullTimsId = false;               ///< the damaged frame's TimsId is NULL
  bool zstdBomb = false;                 ///< type 2: the damaged block's zstd frame holds 2^30 zero bytes
  bool scanIndexBeyondContent = false;   ///< type 2: one scan of the damaged block starts beyond its words
  std::string missingTable;              ///< a table of the store that is dropped (empty: none)
  std::uint32_t frame = 0;               ///< frame id to damage; 0 chooses a default (see README)

  bool any() const {
    return truncateBinary || inconsistentBlockSize || inconsistentScanOffsets || zstdWithoutContentSize ||
           nullTimsId || zstdBomb || scanIndexBeyondContent || !missingTable.empty();
  }
};

/// Everything that shapes one synthetic acquisition. The defaults give a small, complete store
/// (quelf MS/MS, a handful of features of every kind) that tests can write in a few milliseconds.
struct Options {
  std::uint64_t seed = 1;
  int schemaVersion = 3;              ///< SchemaVersionMajor: 1, 2 or 3
  int compressionType = 2;            ///< TimsCompressionType of a frame store: 1 or 2
  StoreKind store = StoreKind::FrameStore;
  std::string polarity = "+";         ///< "+" or "-"

  std::uint32_t frames = 24;          ///< total frames (MS1 and MS/MS) or spectra
  std::uint32_t scans = 120;          ///< scans per frame (mobility steps)
  std::uint32_t bins = 400000;        ///< DigitizerNumSamples: TOF index bins per scan
  double framePeriodSeconds = 0.108;  ///< retention-time step from one frame to the next
  double firstFrameTime = 0.5;        ///< Time of frame 1 in seconds
  double accumulationTimeMs = 100.0;  ///< Frames.AccumulationTime (schema 2 and 3)
  double rampTimeMs = 100.0;          ///< Frames.RampTime (schema 2 and 3)

  double mzLow = 100.0;               ///< lowest m/z the digitizer range must cover
  double mzHigh = 1700.0;             ///< highest m/z the digitizer range must cover
  double oneOverK0High = 1.6;         ///< 1/K0 at scan 0 (the ramp's start)
  double oneOverK0Low = 0.6;          ///< about the 1/K0 at the last scan
  double resolvingPower = 50000.0;    ///< m/z over FWHM of every peak
  /// When above resolvingPower: each feature's resolving power is drawn log-uniformly between
  /// the two (real flight-time resolution varies with m/z, instrument and tuning; 0: every
  /// feature at resolvingPower).
  double resolvingPowerMax = 0.0;
  /// Flight-time peaks that tail toward later flight time (higher m/z): each feature's peaks are
  /// its Gaussian convolved with an exponential whose time constant is this many of the
  /// Gaussian's standard deviations, drawn uniformly between the two per feature (0: no tail).
  double mzTailMin = 0.0;
  double mzTailMax = 0.0;
  PeakModel peakModel = PeakModel::Counts;
  /// Type 2 blocks whose content carries this many bytes (1 to 3) after its last word, which the
  /// format allows and readers ignore; 0: none.
  std::uint32_t padBytes = 0;
  /// With padBytes: every padEvery-th frame (by id) gets the trailing bytes.
  std::uint32_t padEvery = 1;
  /// Frame stores: each scan that holds peaks also holds up to this many peaks of intensity 0
  /// (pairs (delta, 0) of type 2 blocks, 0 words of type 1), each at the free index just below
  /// one of its first peaks, the rest after its last peak; readers skip them. 0: none.
  std::uint32_t zeroPeaks = 0;
  NumPeaksColumn numPeaksColumn = NumPeaksColumn::Pairs;
  /// Type 2 blocks: this many unused words between the scan index and the first scan (word 0,
  /// the start of scan 0, then points beyond the index), which the format allows. 0: none.
  std::uint32_t indexGap = 0;
  MzModel mzModel = MzModel::Tof1;
  double temperatureDrift = 0.3;      ///< amplitude (deg C) of the frames' temperature variation
  bool temperatureCompensation = true;  ///< non-zero dC1 / dC2 in MzCalibration

  // Features of the MS1 frames.
  std::uint32_t features = 12;        ///< regular features
  std::uint32_t mobilityPairs = 1;    ///< pairs that differ only in mobility
  std::uint32_t interleavedPairs = 1; ///< co-eluting z / 2z pairs with interleaved envelopes
  std::uint32_t weakFeatures = 2;     ///< features a few times above the noise
  std::uint32_t denseFeatures = 0;    ///< extra features crowded into one short retention window
  double denseWindowSeconds = 1.5;    ///< width of that window
  double intensityMin = 2.0e3;        ///< expected total counts of a feature, log-uniform between
  double intensityMax = 4.0e4;        ///< these two bounds
  double rtSigmaMin = 0.25;           ///< retention-time standard deviation (seconds) between
  double rtSigmaMax = 0.6;            ///< these two bounds
  double oneOverK0Sigma = 0.008;      ///< mobility standard deviation (1/K0)
  /// When above oneOverK0Sigma: each feature's mobility standard deviation is drawn log-uniformly
  /// between the two (0: every feature at oneOverK0Sigma).
  double oneOverK0SigmaMax = 0.0;
  double noisePeaksPerScan = 0.3;     ///< mean number of isolated noise peaks per scan
  double noiseIntensityMean = 1.5;    ///< mean count of a noise peak (at least 1)
  double weakSignalToNoise = 4.0;     ///< apex-bin expectation of a weak feature over the noise mean
  /// When weakRatioMax > 0, weak features are planted beside a stronger co-eluting neighbour (a
  /// regular or dense feature) instead of at weakSignalToNoise: same elution, m/z within 2 of the
  /// neighbour's with no isotope peak on one of its peaks, its own charge and a 1/K0 one to three
  /// sigma from the neighbour's, and expected counts the neighbour's times a ratio drawn
  /// log-uniformly between these two bounds.
  double weakRatioMin = 0.0;
  double weakRatioMax = 0.0;

  // MS/MS.
  MsMsMode msms = MsMsMode::Quelf;
  std::uint32_t msmsFramesPerCycle = 2;   ///< MS/MS frames after each MS1 frame
  std::uint32_t precursorsPerFrame = 3;   ///< QUELF: precursors isolated in one frame at most
  std::uint32_t precursorRepeats = 1;     ///< QUELF: frames (in following cycles) per precursor
  ScanRangeTable scanRangeTable = ScanRangeTable::QuelfFrameMsMsInfo;
  std::uint32_t fragmentsPerPrecursor = 6;
  double fragmentYield = 0.5;             ///< fragment counts relative to the precursor's MS1 counts
  bool iccActiveMsMs = false;             ///< IMSICC_Active = 1 for MS/MS frames (property group 2)

  // Calibration.
  bool calibrationSegment = false;        ///< leading MS1 segment with calibrant ions only
  std::uint32_t calibrationFrames = 4;    ///< frames of that segment
  double calibrantIntensity = 400.0;      ///< expected counts of one calibrant per frame
  double mzShiftPpm = 0.0;                ///< the stored calibration reads m/z this much high
  double mobilityShiftPercent = 0.0;      ///< the stored calibration reads 1/K0 this much high
  bool calibrationDatabase = false;       ///< also write calibration.sqlite with several states

  // Spectra store.
  bool linePeakWidths = true;             ///< HasLineSpectraPeakWidth

  DamageOptions damage;
  unsigned threads = 0;                   ///< worker threads; 0 uses every core
  bool overwrite = false;                 ///< replace an earlier output of the same name

  /// The preset of `--large`: hundreds of millions of peaks.
  static Options large();
  /// The preset of `--hard-dense`: 7,500 features in 200 MS1 frames (600 frames with two QUELF
  /// frames per cycle, 918 scans): 375 mobility pairs, 300 interleaved z / 2z pairs, 600 weak
  /// features at 1/40 to 1/250 of a co-eluting neighbour, 2000 regular features and 3550 dense
  /// ones in a 20 s window.
  static Options hardDense();
};

/// Checks every value and combination; throws std::invalid_argument naming the option.
void validate(const Options& options);

/// Every option as (key, text) pairs, in a fixed order; recorded in the truth file.
std::vector<std::pair<std::string, std::string>> describe(const Options& options);

/// The tables of a frame or spectra store that a damage switch may drop.
const std::vector<std::string>& droppableTables(StoreKind store);

std::string toString(StoreKind value);
std::string toString(MsMsMode value);
std::string toString(ScanRangeTable value);
std::string toString(MzModel value);
std::string toString(PeakModel value);
std::string toString(NumPeaksColumn value);

}  // namespace tdfsynth
