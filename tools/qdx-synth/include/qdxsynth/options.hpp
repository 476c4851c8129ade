#pragma once

#include <qdxsynth/blocks.hpp>
#include <qdxsynth/codec.hpp>
#include <qdxsynth/spectrum_blocks.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qdxsynth {

/// Polarity of the MS1 spectra; `Mixed` alternates positive and negative MS1 spectra (each MS/MS
/// spectrum follows its MS1 spectrum), which the LC-MS checks refuse.
enum class Polarity { Positive, Negative, Mixed };

/// Which spectrum blocks every spectrum gets.
enum class SpectraKind { Line, Profile, Both };

/// Where calibrant ions are: nowhere, in a leading calibration segment (MS1 spectra with calibrant
/// ions only, marked by "Calibration_MarkSegment"), or in every MS1 spectrum of the run.
enum class CalibrantMode { None, Segment, Throughout };

/// A compound planted with an isotope envelope of its own (from its sum formula, say): its
/// charge, the envelope's m/z values at that charge (ascending, the first the monoisotopic one)
/// and their shares (any positive scale). Its place, width and intensity are drawn like a
/// regular feature's.
struct PlantedCompound {
  int charge = 1;
  std::vector<double> mz;
  std::vector<double> shares;
};

/// One field of a stored time-of-flight calibration blob replaced by `value`, in the damaged
/// spectrum's blob or, with `everySpectrum`, in the blob of every spectrum (reference blobs keep
/// their values).
struct CalibrationFieldDamage {
  enum class Field { C1, TimeBase, TimeDelay };
  Field field = Field::C1;
  double value = 0.0;
  bool everySpectrum = false;
};

/// Faults planted on purpose for reader tests; all off by default. "The damaged spectrum" is
/// `spectrum` when given, else the middle MS1 spectrum of the main part that has the block the
/// fault needs.
struct DamageOptions {
  bool zeroBlockSize = false;       ///< the damaged spectrum's condition block has size 0
  bool shortBlockSize = false;      ///< ... size 20, below its 40-byte fixed part
  bool poolZeroBlockSize = false;   ///< the first table of its condition pool has size 0
  bool entryShortSize = false;      ///< an entry of its typed integer table has size 4 (below 8)
  bool wrongVersion = false;        ///< its condition block carries version 0xBFA1
  bool wrongLineVersion = false;    ///< its line block carries version 0xBFA1
  bool disorderedLines = false;     ///< its line block holds its first two lines swapped (m/z descending)
  bool truncatedMain = false;       ///< analysis.qdx ends inside its line (or scan) block
  bool truncatedIndex = false;      ///< analysis.qdx_idx ends inside its condition entry
  bool truncatedExtra = false;      ///< analysis.qdx_xtr ends inside its quick-info record
  bool codecCountExceedsData = false;  ///< its VLC / VLI2 profile array claims 5 values more
  bool zlibCutShort = false;        ///< its zlib profile stream loses its last third
  bool noCompressionInfo = false;   ///< analysis.qdx has no COMPRESSION_INFO block
  bool indexCutAtEntry = false;     ///< analysis.qdx_idx ends just before its condition entry's container
  bool extraEmptyContainer = false; ///< its quick-info container holds nothing (contained size 24)
  bool rtBackwards = false;         ///< its quick-info retention time lies 18 s before the one stored
  bool msmsLineLayout = false;      ///< (an MS/MS spectrum) its line block names layout 9
  bool msmsLineCount = false;       ///< (an MS/MS spectrum) its line block claims 2^28 lines
  bool lineCountLow = false;        ///< its line block claims 7 lines (it holds more)
  bool indexSwappedConditions = false;  ///< analysis.qdx_idx: its condition container and the next spectrum's swapped
  bool indexSwappedLines = false;   ///< analysis.qdx_idx: its line container and the next line spectrum's swapped
  bool indexDuplicateCondition = false;  ///< analysis.qdx_idx: its condition container written twice in a row
  bool indexConditionOffset = false;  ///< analysis.qdx_idx: its condition entry points to the next spectrum's block
  std::optional<double> lineIntensity;  ///< every line intensity of it is this value (nan, inf, -1e9, ...)
  std::optional<CalibrationFieldDamage> calibrationField;  ///< a field of its own calibration blob
  std::uint32_t spectrum = 0;

  bool any() const;
};

/// Everything that shapes one synthetic LC-MS acquisition. The defaults give a small, complete
/// run (line spectra with widths, MS/MS after every MS1 spectrum, features of every kind) written
/// in a few milliseconds.
struct Options {
  std::uint64_t seed = 1;

  // Instrument and calibration.
  std::uint16_t instrumentFamily = 9;  ///< 1, 2, 6, 7, 8, 9 interpret MS/MS; 512, 513 are FTMS
  std::uint8_t instrumentRevision = 1;
  int tofGeneration = 1;               ///< time-of-flight calibration: 1 (c0, c1, c2) or 2 (linear)
  bool temperatureCompensation = true; ///< temperature-compensated calibrations (types 2/3, 10/12)
  double temperatureDrift = 0.3;       ///< amplitude (deg C) of the spectra's temperature variation
  double mzShiftPpm = 0.0;             ///< the stored calibrations read m/z this much above the truth
  /// Time of flight: the stored calibrations' time delay is off so that they read m/z 1000 this
  /// many ppm high; the error falls with m/z (about as 1 / sqrt(m/z)).
  double mzDelayErrorPpm = 0.0;
  double calibrationDriftPpm = 0.0;   ///< amplitude of the spectra's own calibrations' drift (TOF)
  bool instrumentInfo = true;          ///< write INSTRUMENT_INFO
  AcquisitionTime acquisitionTime;
  bool windows1252 = false;            ///< texts with Windows-1252 bytes above 0x7F
  Polarity polarity = Polarity::Positive;

  // Spectra and their blocks.
  std::uint32_t spectra = 120;         ///< acquisition slots: calibration spectra and cycles
  double cycleSeconds = 0.25;          ///< one MS1 spectrum and its MS/MS spectra
  double firstRt = 1.0;                ///< retention time of the first spectrum (seconds)
  std::uint32_t msmsPerCycle = 2;      ///< MS/MS spectra after each MS1 spectrum of the main part
  std::uint32_t segments = 1;          ///< segments of the main part (after a calibration segment)
  SpectraKind spectraKind = SpectraKind::Line;
  std::uint32_t profileEvery = 1;      ///< every n-th spectrum gets its profile block
  Codec codec = Codec::Vlc;
  ValueType profileValues = ValueType::UInt32;
  int zlibLevel = 0;                   ///< deflate level of zlib arrays (0: the format's own)
  LineLayout lineLayout = LineLayout::Float64Positions;
  bool lineWidths = true;              ///< field 18 (FWHM in index units)
  bool lineExtras = true;              ///< fields 19 (areas) and 20 (signal to noise)
  double mzLow = 100.0;                ///< acquired m/z range
  double mzHigh = 1700.0;
  std::uint32_t bins = 400000;         ///< index points of the raw axis (profile length)
  double resolvingPower = 50000.0;     ///< m/z over FWHM (time-of-flight instruments)

  // Features of the MS1 spectra.
  std::uint32_t features = 14;
  std::uint32_t interleavedPairs = 1;  ///< co-eluting z / 2z pairs with interleaved envelopes
  std::uint32_t weakFeatures = 2;      ///< features a few times above the noise
  std::uint32_t denseFeatures = 0;     ///< extra features crowded into one retention window
  /// Compounds with envelopes of their own, planted as regular features after all the others
  /// (so that the drafts of the others stay as they are without them).
  std::vector<PlantedCompound> compounds;
  double denseWindowSeconds = 2.0;
  double intensityMin = 2.0e4;         ///< expected total counts of a feature, log-uniform
  double intensityMax = 5.0e5;
  double rtSigmaMin = 0.4;             ///< retention-time standard deviation (seconds)
  double rtSigmaMax = 0.9;
  double noisePeaks = 40.0;            ///< mean number of noise peaks of an MS1 spectrum
  double noiseIntensityMean = 150.0;   ///< mean count of a noise peak (exponential)
  double weakSignalToNoise = 4.0;      ///< apex peak of a weak feature over the noise mean

  // Peak shapes of real instruments; the defaults plant the plain shapes (Gaussian elution of the
  // drawn width, isolated compounds, centroids scattered by the peak's sigma / sqrt(counts)).
  /// Tailing elution: every feature elutes as an exponentially modified Gaussian whose time
  /// constant is its RT sigma times a factor drawn uniformly between the two (0 and 0: Gaussian).
  /// The planted apex is the profile's apex, not the Gaussian's centre.
  double rtTailMin = 0.0;
  double rtTailMax = 0.0;
  /// Mixed elution widths: every feature's RT sigma times a factor drawn uniformly between the two.
  double rtWidthFactorMin = 1.0;
  double rtWidthFactorMax = 1.0;
  /// Near-isobars: the first this many regular features get a partner compound of the same charge
  /// and elution, its m/z a drawn `isobarPpmMin` to `isobarPpmMax` ppm above or below.
  std::uint32_t isobarPartners = 0;
  double isobarPpmMin = 10.0;
  double isobarPpmMax = 15.0;
  /// Centroid scatter that grows as lines weaken: a line of n counts lies sigma_ppm = this / sqrt(n)
  /// ppm (standard deviation) off its true m/z (0: the peak's own sigma / sqrt(n)).
  double centroidScatterPpm = 0.0;

  // MS/MS.
  std::uint32_t fragmentsPerPrecursor = 8;
  double fragmentYield = 0.5;          ///< fragment counts relative to the precursor's MS1 counts

  // Calibrants.
  CalibrantMode calibrants = CalibrantMode::None;
  std::uint32_t calibrationSpectra = 8;  ///< MS1 spectra of the calibration segment
  double calibrantIntensity = 1.0e5;     ///< expected counts of one calibrant per spectrum

  // Switches that break the LC-MS checks of the map reader.
  bool secondAcquisitionMode = false;  ///< every other MS1 spectrum has acquisition mode 2
  bool spreadMzRange = false;          ///< MS1 acquisition ranges differ by 2 Th at the low end
  bool singleMs1LineSpectrum = false;  ///< only the first MS1 spectrum has a line block

  DamageOptions damage;
  unsigned threads = 0;                ///< worker threads; 0 uses every core
  bool overwrite = false;              ///< replace an earlier output of the same name

  /// The preset of `--large`: 60,000 spectra of thousands of line peaks.
  static Options large();

  bool fourierTransform() const { return instrumentFamily == 512 || instrumentFamily == 513; }
  /// Families whose MS/MS metadata readers interpret (parent spectrum, step types).
  bool supportedFamily() const;
  bool hasLine() const { return spectraKind != SpectraKind::Profile; }
  bool hasProfile() const { return spectraKind != SpectraKind::Line; }
};

/// Checks every value and combination; throws std::invalid_argument naming the option.
void validate(const Options& options);

/// Every option as (key, text) pairs, in a fixed order; recorded in the truth file.
std::vector<std::pair<std::string, std::string>> describe(const Options& options);

std::string toString(Polarity value);
std::string toString(SpectraKind value);
std::string toString(CalibrantMode value);

}  // namespace qdxsynth
