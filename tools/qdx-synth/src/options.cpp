/*
 * Checks the generator's options and turns them into text. validate() goes through them in a fixed
 * order and throws std::invalid_argument at the first one that fails, with the option's name in
 * the message. Some checks rely on earlier ones having passed, so their order matters. describe()
 * lists the settings as key and value pairs, using the toString overloads for the enumerations,
 * and large() returns a preset for a big run. Nothing here changes the options it is given.
 */
#include <qdxsynth/options.hpp>

#include <synthcommon/number_text.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace qdxsynth {
namespace {

// Being noreturn, it lets callers use a value right after the check without an else branch.
[[noreturn]] void reject(const std::string& option, const std::string& problem) {
  throw std::invalid_argument("option " + option + ": " + problem);
}

void requireRange(double value, double low, double high, const char* option) {
  // Both bounds are allowed values. The finite test is needed because NaN compares false with
  // either bound and would otherwise pass.
  if (!std::isfinite(value) || value < low || value > high) {
    std::ostringstream range;
    range << "must be a number from " << low << " to " << high;
    reject(option, range.str());
  }
}

void requirePositive(double value, const char* option) {
  if (!std::isfinite(value) || value <= 0.0) {
    reject(option, "must be a number greater than 0");
  }
}

// By the Gregorian rule 2024 and 2000 are leap years, 1900 is not.
bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

void validateTime(const AcquisitionTime& t) {
  if (t.year < 1400 || t.year > 9999) reject("acquisition-time", "year must be 1400 to 9999");
  if (t.month < 1 || t.month > 12) reject("acquisition-time", "month must be 1 to 12");
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month has to be checked first, since it indexes the table. February 2024 gives 28 + 1 =
  // 29.
  const int limit = days[t.month - 1] + (t.month == 2 && leapYear(t.year) ? 1 : 0);
  if (t.day < 1 || t.day > limit) reject("acquisition-time", "day does not exist in that month");
  if (t.hour > 23 || t.minute > 59 || t.second > 59 || t.millisecond > 999) {
    reject("acquisition-time", "time of day out of range");
  }
  // The offset must stay under a full day: 1439 passes, 1440 does not.
  if (std::abs(static_cast<int>(t.timeZoneMinutes)) >= 1440) {
    reject("time-zone", "must lie within -1439 and 1439 minutes");
  }
}

}  // namespace

// The last two members are optionals and count as soon as they hold a value, even zero. The number
// of the spectrum to damage is not looked at, since it only selects a target.
bool DamageOptions::any() const {
  return zeroBlockSize || shortBlockSize || poolZeroBlockSize || entryShortSize || wrongVersion || wrongLineVersion ||
         disorderedLines ||
         truncatedMain || truncatedIndex || truncatedExtra || codecCountExceedsData || zlibCutShort ||
         noCompressionInfo || indexCutAtEntry || extraEmptyContainer || rtBackwards || msmsLineLayout || msmsLineCount ||
         lineCountLow || indexSwappedConditions || indexSwappedLines || indexDuplicateCondition || indexConditionOffset ||
         lineIntensity.has_value() || calibrationField.has_value();
}

bool Options::supportedFamily() const {
  switch (instrumentFamily) {
    case 1:
    case 2:
    case 6:
    case 7:
    case 8:
    case 9: return true;
    default: return false;
  }
}

// Fields not set here keep their defaults. Interleaved pairs count as two features each, so the
// numbers below give 26000 + 2 * 500 + 1000 + 2000 = 30000 features before any isobar partners.
Options Options::large() {
  Options o;
  o.spectra = 60000;
  o.cycleSeconds = 0.2;
  o.msmsPerCycle = 1;
  o.lineLayout = LineLayout::Float32;
  o.lineWidths = false;
  o.lineExtras = false;
  o.spectraKind = SpectraKind::Both;
  o.profileEvery = 100;
  o.features = 26000;
  o.interleavedPairs = 500;
  o.weakFeatures = 1000;
  o.denseFeatures = 2000;
  o.denseWindowSeconds = 30.0;
  o.intensityMin = 5.0e4;
  o.intensityMax = 5.0e6;
  o.rtSigmaMin = 2.0;
  o.rtSigmaMax = 6.0;
  o.noisePeaks = 1500.0;
  o.fragmentsPerPrecursor = 12;
  return o;
}

void validate(const Options& o) {
  if (o.tofGeneration != 1 && o.tofGeneration != 2) reject("mz-model", "must be tof1 or tof2");
  requireRange(o.temperatureDrift, 0.0, 10.0, "temperature-drift");
  requireRange(o.mzShiftPpm, -1000.0, 1000.0, "mz-shift-ppm");
  requireRange(o.mzDelayErrorPpm, -1000.0, 1000.0, "mz-delay-error-ppm");
  // Only a time-of-flight calibration has a delay to falsify; zero means the option is off and
  // passes for both kinds of instrument.
  if (o.mzDelayErrorPpm != 0.0 && o.fourierTransform())
    reject("mz-delay-error-ppm", "a Fourier-transform calibration has no time delay");
  requireRange(o.calibrationDriftPpm, 0.0, 1000.0, "calibration-drift-ppm");
  if (o.calibrationDriftPpm != 0.0 && o.fourierTransform()) reject("calibration-drift-ppm", "needs a time-of-flight instrument");
  validateTime(o.acquisitionTime);
  if (o.spectra < 2 || o.spectra > 5000000) reject("spectra", "must be between 2 and 5000000");
  requireRange(o.cycleSeconds, 1e-3, 3600.0, "cycle-time");
  requireRange(o.firstRt, 0.0, 1.0e6, "first-rt");
  // The limit also keeps 1 + msmsPerCycle from wrapping to zero in the division below.
  if (o.msmsPerCycle > 100) reject("msms-per-cycle", "must not exceed 100");
  // Outside segment mode the calibration-spectra option has no effect on the count, whatever its
  // value.
  const std::uint32_t calibration = o.calibrants == CalibrantMode::Segment ? o.calibrationSpectra : 0;
  // Must run before the subtraction below, which is unsigned and would wrap if calibration
  // exceeded the number of spectra.
  if (o.calibrants == CalibrantMode::Segment && (o.calibrationSpectra < 1 || o.calibrationSpectra >= o.spectra)) {
    reject("calibration-spectra", "must be at least 1 and below the number of spectra");
  }
  // Division rounded up, because a cut-off last cycle still starts with an MS1 spectrum. With 100
  // spectra, 10 of them calibration, and 3 MS/MS per cycle: (90 + 3) / 4 = 23, that is 22 full
  // cycles and one of 2 spectra.
  const std::uint32_t cycles = (o.spectra - calibration + o.msmsPerCycle) / (1 + o.msmsPerCycle);
  if (o.segments < 1 || o.segments > cycles) {
    reject("segments", "must be between 1 and the number of MS1 spectra of the main part (" + std::to_string(cycles) + ")");
  }
  if (o.profileEvery < 1) reject("profile-every", "must be at least 1");
  if (o.zlibLevel < 0 || o.zlibLevel > 9) reject("zlib-level", "must be 0 to 9");
  // Codec and value type are compared only when profiles are written; a run with line spectra
  // alone accepts any pairing.
  if (o.hasProfile()) {
    if (o.codec == Codec::None) {
      if (o.profileValues == ValueType::Int64) reject("profile-values", "i64 profiles are not written");
    } else if (!codecHandles(o.codec, o.profileValues)) {
      reject("profile-values", "codec " + toString(o.codec) + " has no routine for " + toString(o.profileValues));
    }
  }
  // An enumeration variable can hold a number outside its named values, so the cast result is
  // checked.
  const auto layout = static_cast<std::uint32_t>(o.lineLayout);
  if (layout < 1 || layout > 3) reject("line-layout", "must be 1, 2 or 3");
  requirePositive(o.mzLow, "mz-low");
  // Written as a negation so that a NaN mz-high is refused too. With mz-low at 100 the smallest
  // accepted value is 150.
  if (!(o.mzHigh >= o.mzLow + 50.0) || o.mzHigh > 20000.0) reject("mz-high", "must lie 50 above mz-low and not above 20000");
  if (o.bins < 1000 || o.bins > 100000000) reject("bins", "must be between 1000 and 100000000");
  // Every worker renders whole profiles: keep that memory bounded.
  if (o.hasProfile() && o.bins > 4000000) reject("bins", "must not exceed 4000000 with profile spectra");
  requireRange(o.resolvingPower, 1000.0, 1.0e7, "resolving-power");
  // Summed in 64 bits, as the separate 32-bit counts could wrap and slip under the limit. Each
  // interleaved pair contributes two features.
  const std::uint64_t featureCount =
      std::uint64_t{o.features} + 2u * std::uint64_t{o.interleavedPairs} + o.weakFeatures + o.denseFeatures +
      o.isobarPartners;
  if (featureCount + o.compounds.size() > 5000000) reject("features", "more than 5000000 features in total");
  for (std::size_t i = 0; i < o.compounds.size(); ++i) {
    const PlantedCompound& c = o.compounds[i];
    // Counted from 1, so the first compound is reported as "option compound 1".
    const std::string name = "compound " + std::to_string(i + 1);
    if (c.charge < 1 || c.charge > 20) reject(name, "charge must be between 1 and 20");
    // Equal lengths are established here because the loop below indexes both lists with the same
    // k.
    if (c.mz.empty() || c.mz.size() != c.shares.size() || c.mz.size() > 64) {
      reject(name, "needs 1 to 64 m/z values and as many shares");
    }
    double sum = 0.0;
    for (std::size_t k = 0; k < c.mz.size(); ++k) {
      // Ascending is meant strictly: two equal m/z values are refused. The k > 0 test guards the
      // look back at the previous entry.
      if (!std::isfinite(c.mz[k]) || c.mz[k] < o.mzLow || c.mz[k] > o.mzHigh || (k > 0 && !(c.mz[k] > c.mz[k - 1]))) {
        reject(name, "m/z values must ascend inside the acquired range");
      }
      if (!std::isfinite(c.shares[k]) || c.shares[k] < 0.0) reject(name, "shares must be finite and not negative");
      sum += c.shares[k];
    }
    // Finite shares can still overflow to infinity when added, hence the second test. They need
    // not add up to 1: shares of 2 and 6 pass.
    if (!(sum > 0.0) || !std::isfinite(sum)) reject(name, "shares must not all be zero");
  }
  requirePositive(o.denseWindowSeconds, "dense-window");
  requirePositive(o.intensityMin, "intensity-min");
  // Equal bounds are allowed and leave a single intensity. NaN fails the negated comparison.
  if (!(o.intensityMax >= o.intensityMin) || o.intensityMax > 1.0e12) {
    reject("intensity-max", "must lie between intensity-min and 1e12");
  }
  requirePositive(o.rtSigmaMin, "rt-sigma-min");
  if (!(o.rtSigmaMax >= o.rtSigmaMin) || o.rtSigmaMax > 1.0e4) reject("rt-sigma-max", "must lie between rt-sigma-min and 10000");
  requireRange(o.noisePeaks, 0.0, 1.0e6, "noise");
  requireRange(o.noiseIntensityMean, 1.0, 1.0e6, "noise-intensity");
  requireRange(o.weakSignalToNoise, 0.01, 1.0e6, "weak-snr");
  // Two zeros switch tailing off and skip the range checks. Setting only one fails: 0 and 2 is
  // refused for rt-tail-min, 0.5 and 0 for rt-tail-max.
  if (!(o.rtTailMin == 0.0 && o.rtTailMax == 0.0)) {
    requireRange(o.rtTailMin, 0.1, 10.0, "rt-tail-min");
    if (!(o.rtTailMax >= o.rtTailMin) || o.rtTailMax > 10.0) reject("rt-tail-max", "must lie between rt-tail-min and 10");
  }
  requireRange(o.rtWidthFactorMin, 0.05, 20.0, "rt-width-factor-min");
  if (!(o.rtWidthFactorMax >= o.rtWidthFactorMin) || o.rtWidthFactorMax > 20.0) {
    reject("rt-width-factor-max", "must lie between rt-width-factor-min and 20");
  }
  // Partners are given to regular features only, so weak, dense and interleaved ones do not raise
  // this limit.
  if (o.isobarPartners > o.features) reject("isobars", "must not exceed features (the regular ones get the partners)");
  requireRange(o.isobarPpmMin, 0.0, 1.0e4, "isobar-ppm-min");
  if (!(o.isobarPpmMax >= o.isobarPpmMin) || o.isobarPpmMax > 1.0e4) {
    reject("isobar-ppm-max", "must lie between isobar-ppm-min and 10000");
  }
  requireRange(o.centroidScatterPpm, 0.0, 1.0e4, "centroid-scatter-ppm");
  if (o.fragmentsPerPrecursor > 1000) reject("fragments", "must not exceed 1000");
  requireRange(o.fragmentYield, 0.0, 1.0e3, "fragment-yield");
  requireRange(o.calibrantIntensity, 0.0, 1.0e12, "calibrant-intensity");
  if (o.singleMs1LineSpectrum && !o.hasLine()) reject("one-ms1-line-spectrum", "needs line spectra");
  // Zero passes; generate() hands the number to synthcommon::workerThreads, which settles the
  // count actually used.
  if (o.threads > 1024) reject("threads", "must not exceed 1024");

  const DamageOptions& d = o.damage;
  // From here on, a damage switch is refused when the run would hold no data of the kind it
  // spoils, rather than silently doing nothing. This one needs profile data in one of two codecs.
  if (d.codecCountExceedsData && (!o.hasProfile() || (o.codec != Codec::Vlc && o.codec != Codec::Vli2))) {
    reject("damage codec-count", "needs profile spectra and the vlc or vli2 codec");
  }
  if (d.zlibCutShort && (!o.hasProfile() || o.codec != Codec::Zlib)) {
    reject("damage zlib-short", "needs profile spectra and the zlib codec");
  }
  if (d.wrongLineVersion && !o.hasLine()) reject("damage line-version", "needs line spectra");
  if (d.disorderedLines && !o.hasLine()) reject("damage disordered-lines", "needs line spectra");
  if (d.lineCountLow && !o.hasLine()) reject("damage line-count-low", "needs line spectra");
  if (d.indexSwappedLines && !o.hasLine()) reject("damage idx-swapped-lines", "needs line spectra");
  if (d.spectrum > o.spectra) reject("damage-spectrum", "must name a spectrum (1 to " + std::to_string(o.spectra) + ")");
}

// The pairs come out in a fixed order. Some keys appear only when their option departs from its
// neutral value, so a consumer must treat an absent key as that option being off.
std::vector<std::pair<std::string, std::string>> describe(const Options& o) {
  std::vector<std::pair<std::string, std::string>> out;
  auto add = [&out](const char* key, std::string value) { out.emplace_back(key, std::move(value)); };
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  const AcquisitionTime& t = o.acquisitionTime;
  char time[40];
  // The result has 23 characters for a four-digit year, such as 2024-03-05T07:08:09.010. The time
  // zone is left out and gets its own entry.
  std::snprintf(time, sizeof time, "%04u-%02u-%02uT%02u:%02u:%02u.%03u", unsigned{t.year}, unsigned{t.month},
                unsigned{t.day}, unsigned{t.hour}, unsigned{t.minute}, unsigned{t.second}, unsigned{t.millisecond});
  add("seed", std::to_string(o.seed));
  add("family", std::to_string(o.instrumentFamily));
  add("revision", std::to_string(o.instrumentRevision));
  // The Fourier-transform test comes first, so tofGeneration does not show for such an instrument.
  add("mz-model", o.fourierTransform() ? "ftms" : o.tofGeneration == 1 ? "tof1" : "tof2");
  add("temperature-compensation", flag(o.temperatureCompensation));
  add("temperature-drift", synthcommon::numberText(o.temperatureDrift));
  add("mz-shift-ppm", synthcommon::numberText(o.mzShiftPpm));
  // Zero means no error was planted, and then the key is left out, as with the drift below.
  if (o.mzDelayErrorPpm != 0.0) add("mz-delay-error-ppm", synthcommon::numberText(o.mzDelayErrorPpm));
  if (o.calibrationDriftPpm != 0.0) add("calibration-drift-ppm", synthcommon::numberText(o.calibrationDriftPpm));
  add("instrument-info", flag(o.instrumentInfo));
  add("acquisition-time", time);
  add("time-zone", std::to_string(t.timeZoneMinutes));
  add("windows-1252", flag(o.windows1252));
  add("polarity", toString(o.polarity));
  add("spectra", std::to_string(o.spectra));
  add("cycle-time", synthcommon::numberText(o.cycleSeconds));
  add("first-rt", synthcommon::numberText(o.firstRt));
  add("msms-per-cycle", std::to_string(o.msmsPerCycle));
  add("segments", std::to_string(o.segments));
  add("spectra-kind", toString(o.spectraKind));
  add("profile-every", std::to_string(o.profileEvery));
  add("codec", toString(o.codec));
  add("profile-values", toString(o.profileValues));
  add("zlib-level", std::to_string(o.zlibLevel));
  add("line-layout", std::to_string(static_cast<std::uint32_t>(o.lineLayout)));
  add("line-widths", flag(o.lineWidths));
  add("line-extras", flag(o.lineExtras));
  add("mz-low", synthcommon::numberText(o.mzLow));
  add("mz-high", synthcommon::numberText(o.mzHigh));
  add("bins", std::to_string(o.bins));
  add("resolving-power", synthcommon::numberText(o.resolvingPower));
  add("features", std::to_string(o.features));
  add("interleaved", std::to_string(o.interleavedPairs));
  add("weak", std::to_string(o.weakFeatures));
  add("dense", std::to_string(o.denseFeatures));
  // Records how many compounds were planted, not their m/z values or shares.
  if (!o.compounds.empty()) add("compounds", std::to_string(o.compounds.size()));
  add("dense-window", synthcommon::numberText(o.denseWindowSeconds));
  add("intensity-min", synthcommon::numberText(o.intensityMin));
  add("intensity-max", synthcommon::numberText(o.intensityMax));
  add("rt-sigma-min", synthcommon::numberText(o.rtSigmaMin));
  add("rt-sigma-max", synthcommon::numberText(o.rtSigmaMax));
  add("noise", synthcommon::numberText(o.noisePeaks));
  add("noise-intensity", synthcommon::numberText(o.noiseIntensityMean));
  add("weak-snr", synthcommon::numberText(o.weakSignalToNoise));
  // The peak-shape options are recorded only when they change the shapes, so that a default run's
  // truth stays as it was before they existed.
  if (o.rtTailMax > 0.0) {
    add("rt-tail-min", synthcommon::numberText(o.rtTailMin));
    add("rt-tail-max", synthcommon::numberText(o.rtTailMax));
  }
  // A factor of 1 leaves widths alone, so one bound differing from 1 is enough to record both.
  if (o.rtWidthFactorMin != 1.0 || o.rtWidthFactorMax != 1.0) {
    add("rt-width-factor-min", synthcommon::numberText(o.rtWidthFactorMin));
    add("rt-width-factor-max", synthcommon::numberText(o.rtWidthFactorMax));
  }
  // Without partners the two ppm bounds have no effect and are omitted with the count.
  if (o.isobarPartners > 0) {
    add("isobars", std::to_string(o.isobarPartners));
    add("isobar-ppm-min", synthcommon::numberText(o.isobarPpmMin));
    add("isobar-ppm-max", synthcommon::numberText(o.isobarPpmMax));
  }
  if (o.centroidScatterPpm > 0.0) add("centroid-scatter-ppm", synthcommon::numberText(o.centroidScatterPpm));
  add("fragments", std::to_string(o.fragmentsPerPrecursor));
  add("fragment-yield", synthcommon::numberText(o.fragmentYield));
  add("calibrants", toString(o.calibrants));
  add("calibration-spectra", std::to_string(o.calibrationSpectra));
  add("calibrant-intensity", synthcommon::numberText(o.calibrantIntensity));
  add("second-acquisition-mode", flag(o.secondAcquisitionMode));
  add("spread-mz-range", flag(o.spreadMzRange));
  add("one-ms1-line-spectrum", flag(o.singleMs1LineSpectrum));
  const DamageOptions& d = o.damage;
  // These flags are written even when off, so a listing without damage shows them as 0.
  add("damage-zero-size", flag(d.zeroBlockSize));
  add("damage-short-size", flag(d.shortBlockSize));
  add("damage-pool-zero-size", flag(d.poolZeroBlockSize));
  add("damage-entry-short-size", flag(d.entryShortSize));
  add("damage-version", flag(d.wrongVersion));
  add("damage-line-version", flag(d.wrongLineVersion));
  add("damage-disordered-lines", flag(d.disorderedLines));
  add("damage-line-count-low", flag(d.lineCountLow));
  add("damage-idx-swapped-conditions", flag(d.indexSwappedConditions));
  add("damage-idx-swapped-lines", flag(d.indexSwappedLines));
  add("damage-idx-duplicate-condition", flag(d.indexDuplicateCondition));
  add("damage-idx-condition-offset", flag(d.indexConditionOffset));
  add("damage-truncated-qdx", flag(d.truncatedMain));
  add("damage-truncated-idx", flag(d.truncatedIndex));
  add("damage-truncated-xtr", flag(d.truncatedExtra));
  add("damage-codec-count", flag(d.codecCountExceedsData));
  add("damage-zlib-short", flag(d.zlibCutShort));
  add("damage-no-compression-info", flag(d.noCompressionInfo));
  add("damage-spectrum", std::to_string(d.spectrum));
  return out;
}

// The switch has no default, which lets compilers warn when an enumerator is added but not
// handled. The return after it serves values outside the enumeration; the two overloads below
// follow the same pattern.
std::string toString(Polarity value) {
  switch (value) {
    case Polarity::Positive: return "+";
    case Polarity::Negative: return "-";
    case Polarity::Mixed: return "mixed";
  }
  return "+";
}

std::string toString(SpectraKind value) {
  switch (value) {
    case SpectraKind::Line: return "line";
    case SpectraKind::Profile: return "profile";
    case SpectraKind::Both: return "both";
  }
  return "line";
}

std::string toString(CalibrantMode value) {
  switch (value) {
    case CalibrantMode::None: return "none";
    case CalibrantMode::Segment: return "segment";
    case CalibrantMode::Throughout: return "throughout";
  }
  return "none";
}

}  // namespace qdxsynth
