/*
 * Translates command-line arguments into an Options object and supplies the help text. ownOptions
 * builds three tables of callbacks, for presets, flags and options with a value, and the shared
 * parser in synthcommon receives it together with validate. Each callback writes straight into the
 * Options it was built for, so when several touch the same field the last one to run decides. The
 * help text is written by hand and nothing links it to the tables, so a new option or word has to
 * be entered in both.
 */
#include <qdxsynth/command_line.hpp>

#include <synthcommon/option_parser.hpp>
#include <synthcommon/option_values.hpp>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>

namespace qdxsynth {
namespace {

using synthcommon::badOption;
using synthcommon::chooseWord;
using synthcommon::parseInteger;
using synthcommon::parseNumber;

/// YYYY-MM-DDTHH:MM:SS[.mmm] (UTC).
AcquisitionTime parseTime(const std::string& option, const std::string& text, AcquisitionTime t) {
  // The variables are wider than the fields they end up in, so that the range check can see a
  // value before it is narrowed.
  unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  char tail = 0;
  // The final %c is a probe: if a character follows the milliseconds it is read as an eighth item,
  // and the count check below refuses the text.
  const int read = std::sscanf(text.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u.%3u%c", &y, &mo, &d, &h, &mi, &s, &ms, &tail);
  // Six items mean that no milliseconds were given, seven that they were.
  if (read != 6 && read != 7) {
    badOption(option, "\"" + text + "\" is not YYYY-MM-DDTHH:MM:SS[.mmm]");
  }
  // The field widths already limit plain digits to 9999, 99 and 999. A signed field is what gets
  // here: %2u accepts "-5" and wraps it to 4294967291. The bounds are those of the integer fields,
  // not of a calendar.
  if (y > 65535 || mo > 255 || d > 255 || h > 255 || mi > 255 || s > 255 || ms > 65535) {
    badOption(option, "\"" + text + "\" is out of range");
  }
  // `t` arrives holding the current setting and only date and time are replaced, so a time zone
  // set by --time-zone survives whichever of the two options comes first.
  t.year = static_cast<std::uint16_t>(y);
  t.month = static_cast<std::uint8_t>(mo);
  t.day = static_cast<std::uint8_t>(d);
  t.hour = static_cast<std::uint8_t>(h);
  t.minute = static_cast<std::uint8_t>(mi);
  t.second = static_cast<std::uint8_t>(s);
  // Without a fraction the milliseconds become 0 instead of keeping those of the previous time:
  // starting from 08:07:06.500, the text 2014-03-05T10:00:00 gives 10:00:00.000.
  t.millisecond = static_cast<std::uint16_t>(read == 7 ? ms : 0);
  return t;
}

/// FIELD=VALUE of the damage-calibration options: c1, time-base or time-delay, and a number.
CalibrationFieldDamage parseCalibrationField(const std::string& option, const std::string& text, bool everySpectrum) {
  const std::size_t equals = text.find('=');
  // The code below depends on badOption not returning, because `equals` is no usable position
  // here.
  if (equals == std::string::npos) badOption(option, "\"" + text + "\" is not FIELD=VALUE");
  CalibrationFieldDamage damage;
  // Only the part before the first equals sign is looked up, so "c1=2.5" selects C1 and leaves
  // "2.5" for parseNumber.
  damage.field = chooseWord<CalibrationFieldDamage::Field>(option, text.substr(0, equals),
                                                           {{"c1", CalibrationFieldDamage::Field::C1},
                                                            {"time-base", CalibrationFieldDamage::Field::TimeBase},
                                                            {"time-delay", CalibrationFieldDamage::Field::TimeDelay}});
  damage.value = parseNumber(option, text.substr(equals + 1));
  // Records which of the two options was used; --damage-calibration passes false and
  // --damage-calibration-all passes true.
  damage.everySpectrum = everySpectrum;
  return damage;
}

}  // namespace

// Joins two raw literals around the text that generalUsage returns, handing it this generator's
// lines for --large and --seeds. Inside the literals line breaks and spaces are printed as typed,
// and quotes need no escape, but a closing parenthesis directly followed by a double quote would
// end the text.
std::string usage() {
  return R"(usage: qdx-synth [options] <output.d>
       qdx-synth --seeds <folder> [options] [<output.d>]

Writes a synthetic LC-MS acquisition in the older analysis format (analysis.qdx, analysis.qdx_idx,
analysis.qdx_xtr) into <output.d> and the planted truth beside it (<output>.truth.sqlite). The
same options and seed always give the same bytes.

)" +
         synthcommon::generalUsage(
             "  --large                   preset: 60,000 spectra of thousands of peaks (give it first)\n",
             "  --seeds FOLDER            also write single blocks, tables, arrays and blobs as fuzz seeds\n") +
         R"(Instrument and calibration:
  --instrument supported|unsupported|ftms   family 9, 3 or 512 (default supported)
  --family N --revision N   instrument family and revision numbers
  --mz-model tof1|tof2      time-of-flight calibration generation (default tof1)
  --no-temperature-compensation   plain calibrations (types 1/4, 9/11)
  --temperature-drift C     amplitude of the spectra's temperature variation (default 0.3)
  --mz-shift-ppm X          the stored calibrations read m/z X ppm high (default 0)
  --mz-delay-error-ppm X    time of flight: the stored time delay is off so that m/z 1000 reads X ppm
                            high, an error that falls with m/z (default 0)
  --calibration-drift-ppm X the spectra's calibrations drift over the run by up to +-X ppm (default 0)
  --no-instrument-info      no INSTRUMENT_INFO block
  --acquisition-time T      UTC start, YYYY-MM-DDTHH:MM:SS.mmm (default 2014-03-05T08:07:06.500)
  --time-zone MINUTES       local offset from UTC (default 60)
  --windows-1252            texts with Windows-1252 bytes above 0x7F
  --polarity +|-|mixed      (default +)
Spectra:
  --spectra N               acquisition slots: calibration spectra and cycles (default 120)
  --cycle-time S --first-rt S
  --msms-per-cycle N        MS/MS spectra after each MS1 spectrum (default 2)
  --segments N              segments of the main part (default 1)
  --spectra-kind line|profile|both          (default line)
  --profile-every N         every N-th spectrum gets its profile (default 1)
  --codec vlc|vli2|zlib|none                array codec (default vlc)
  --profile-values u32|i32|f32|f64          profile element type (default u32)
  --zlib-level N            deflate level of zlib arrays (default 0, the format's own)
  --line-layout 1|2|3       f32/f32, f64/f64, f64 positions with f32 attributes (default 3)
  --no-line-widths --no-line-extras         drop field 18, fields 19 and 20
  --mz-low MZ --mz-high MZ --bins N --resolving-power R
Features:
  --features N --interleaved N --weak N --dense N --dense-window S
  --intensity-min X --intensity-max X --rt-sigma-min S --rt-sigma-max S
  --noise X (peaks per MS1 spectrum) --noise-intensity X --weak-snr X
  --fragments N --fragment-yield X
Peak shapes (defaults: plain shapes):
  --rt-tail-min F --rt-tail-max F   tailing elution: exponentially modified Gaussian, tau = F x sigma
                            drawn per feature in the range (default 0 0: Gaussian)
  --rt-width-factor-min F --rt-width-factor-max F   every feature's RT sigma times F drawn in the range
  --isobars N               the first N regular features get a near-isobaric partner (same charge
                            and elution) --isobar-ppm-min X --isobar-ppm-max X apart (default 10 15)
  --centroid-scatter-ppm A  line centroids scatter by A / sqrt(counts) ppm (default 0: peak sigma / sqrt(counts))
Calibrants:
  --calibrants none|segment|throughout     (default none)
  --calibration-spectra N --calibrant-intensity X
Switches that break the LC-MS checks:
  --second-acquisition-mode  --spread-mz-range  --one-ms1-line-spectrum
Damage (for reader tests):
  --damage zero-size|short-size|pool-zero-size|entry-short-size|version|line-version|
           truncated-qdx|truncated-idx|truncated-xtr|codec-count|zlib-short|no-compression-info|
           disordered-lines|idx-cut-at-entry|xtr-empty-container|rt-backwards|msms-line-layout|
           msms-line-count|line-count-low|idx-swapped-conditions|idx-swapped-lines|
           idx-duplicate-condition|idx-condition-offset (repeatable)
  --damage-line-intensity X every line intensity of the damaged spectrum is X (a number, nan, inf, -inf)
  --damage-spectrum N       the spectrum to damage (default: see README)
  --damage-calibration F=X  the damaged spectrum's calibration blob holds X in field F (c1, time-base, time-delay)
  --damage-calibration-all F=X  ... every spectrum's calibration blob
)";
}

namespace {

/// The options of this generator alone, writing into `o`.
synthcommon::OptionTable ownOptions(Options& o) {
  // A reference to a member of `o`, which the callbacks below go on using after this function has
  // returned. The Options object must therefore outlive the returned table.
  DamageOptions& d = o.damage;
  using Setter = std::function<void(const std::string&, const std::string&)>;
  // Each callback takes the option's name and its text. The name is passed on to the parsing
  // helpers, which lets one helper serve many options. The template argument of parseInteger is
  // the type of number the field is to receive, so it has to be changed together with the field.
  const std::map<std::string, Setter> valued = {
      {"instrument",
       [&](auto& k, auto& v) {
         // Shorthand for three family numbers, writing the same field as --family. With both
         // options given, the callback that runs later replaces the other's number.
         o.instrumentFamily = chooseWord<std::uint16_t>(k, v, {{"supported", 9}, {"unsupported", 3}, {"ftms", 512}});
       }},
      {"family", [&](auto& k, auto& v) { o.instrumentFamily = parseInteger<std::uint16_t>(k, v); }},
      {"revision", [&](auto& k, auto& v) { o.instrumentRevision = parseInteger<std::uint8_t>(k, v); }},
      {"mz-model", [&](auto& k, auto& v) { o.tofGeneration = chooseWord<int>(k, v, {{"tof1", 1}, {"tof2", 2}}); }},
      {"temperature-drift", [&](auto& k, auto& v) { o.temperatureDrift = parseNumber(k, v); }},
      {"mz-shift-ppm", [&](auto& k, auto& v) { o.mzShiftPpm = parseNumber(k, v); }},
      {"mz-delay-error-ppm", [&](auto& k, auto& v) { o.mzDelayErrorPpm = parseNumber(k, v); }},
      {"calibration-drift-ppm", [&](auto& k, auto& v) { o.calibrationDriftPpm = parseNumber(k, v); }},
      {"acquisition-time", [&](auto& k, auto& v) { o.acquisitionTime = parseTime(k, v, o.acquisitionTime); }},
      {"time-zone", [&](auto& k, auto& v) { o.acquisitionTime.timeZoneMinutes = parseInteger<std::int16_t>(k, v); }},
      {"polarity",
       [&](auto& k, auto& v) {
         // The words are the signs themselves, so a lone "-" has to reach this callback as a
         // value.
         o.polarity = chooseWord<Polarity>(k, v, {{"+", Polarity::Positive}, {"-", Polarity::Negative}, {"mixed", Polarity::Mixed}});
       }},
      {"spectra", [&](auto& k, auto& v) { o.spectra = parseInteger<std::uint32_t>(k, v); }},
      {"cycle-time", [&](auto& k, auto& v) { o.cycleSeconds = parseNumber(k, v); }},
      {"first-rt", [&](auto& k, auto& v) { o.firstRt = parseNumber(k, v); }},
      {"msms-per-cycle", [&](auto& k, auto& v) { o.msmsPerCycle = parseInteger<std::uint32_t>(k, v); }},
      {"segments", [&](auto& k, auto& v) { o.segments = parseInteger<std::uint32_t>(k, v); }},
      {"spectra-kind",
       [&](auto& k, auto& v) {
         // Selects what the spectra contain; --profile-every is a separate setting that thins out
         // the profiles.
         o.spectraKind = chooseWord<SpectraKind>(k, v, {{"line", SpectraKind::Line}, {"profile", SpectraKind::Profile},
                                                    {"both", SpectraKind::Both}});
       }},
      {"profile-every", [&](auto& k, auto& v) { o.profileEvery = parseInteger<std::uint32_t>(k, v); }},
      {"codec",
       [&](auto& k, auto& v) {
         // "none" is a regular choice that stores arrays without a codec; compressionInfoBlock
         // then writes a count of 0 and no entry.
         o.codec = chooseWord<Codec>(k, v, {{"vlc", Codec::Vlc}, {"vli2", Codec::Vli2}, {"zlib", Codec::Zlib}, {"none", Codec::None}});
       }},
      {"profile-values",
       [&](auto& k, auto& v) {
         // The element type is set without a look at the codec. By codecHandles, f32 can be
         // encoded with zlib only and f64 with no codec at all, so f64 goes together with --codec
         // none. The order of the two options makes no difference here.
         o.profileValues = chooseWord<ValueType>(k, v, {{"u32", ValueType::UInt32}, {"i32", ValueType::Int32},
                                                    {"f32", ValueType::Float32}, {"f64", ValueType::Float64}});
       }},
      {"zlib-level", [&](auto& k, auto& v) { o.zlibLevel = parseInteger<int>(k, v); }},
      {"line-layout",
       [&](auto& k, auto& v) {
         // The digits are looked up as words and mapped to enumerators by name, so the option's
         // numbering stays independent of the enumeration's values.
         o.lineLayout = chooseWord<LineLayout>(k, v, {{"1", LineLayout::Float32}, {"2", LineLayout::Float64},
                                                  {"3", LineLayout::Float64Positions}});
       }},
      {"mz-low", [&](auto& k, auto& v) { o.mzLow = parseNumber(k, v); }},
      {"mz-high", [&](auto& k, auto& v) { o.mzHigh = parseNumber(k, v); }},
      {"bins", [&](auto& k, auto& v) { o.bins = parseInteger<std::uint32_t>(k, v); }},
      {"resolving-power", [&](auto& k, auto& v) { o.resolvingPower = parseNumber(k, v); }},
      {"features", [&](auto& k, auto& v) { o.features = parseInteger<std::uint32_t>(k, v); }},
      {"interleaved", [&](auto& k, auto& v) { o.interleavedPairs = parseInteger<std::uint32_t>(k, v); }},
      {"weak", [&](auto& k, auto& v) { o.weakFeatures = parseInteger<std::uint32_t>(k, v); }},
      {"dense", [&](auto& k, auto& v) { o.denseFeatures = parseInteger<std::uint32_t>(k, v); }},
      {"dense-window", [&](auto& k, auto& v) { o.denseWindowSeconds = parseNumber(k, v); }},
      {"intensity-min", [&](auto& k, auto& v) { o.intensityMin = parseNumber(k, v); }},
      {"intensity-max", [&](auto& k, auto& v) { o.intensityMax = parseNumber(k, v); }},
      {"rt-sigma-min", [&](auto& k, auto& v) { o.rtSigmaMin = parseNumber(k, v); }},
      {"rt-sigma-max", [&](auto& k, auto& v) { o.rtSigmaMax = parseNumber(k, v); }},
      {"noise", [&](auto& k, auto& v) { o.noisePeaks = parseNumber(k, v); }},
      {"noise-intensity", [&](auto& k, auto& v) { o.noiseIntensityMean = parseNumber(k, v); }},
      {"weak-snr", [&](auto& k, auto& v) { o.weakSignalToNoise = parseNumber(k, v); }},
      {"rt-tail-min", [&](auto& k, auto& v) { o.rtTailMin = parseNumber(k, v); }},
      {"rt-tail-max", [&](auto& k, auto& v) { o.rtTailMax = parseNumber(k, v); }},
      {"rt-width-factor-min", [&](auto& k, auto& v) { o.rtWidthFactorMin = parseNumber(k, v); }},
      {"rt-width-factor-max", [&](auto& k, auto& v) { o.rtWidthFactorMax = parseNumber(k, v); }},
      {"isobars", [&](auto& k, auto& v) { o.isobarPartners = parseInteger<std::uint32_t>(k, v); }},
      {"isobar-ppm-min", [&](auto& k, auto& v) { o.isobarPpmMin = parseNumber(k, v); }},
      {"isobar-ppm-max", [&](auto& k, auto& v) { o.isobarPpmMax = parseNumber(k, v); }},
      {"centroid-scatter-ppm", [&](auto& k, auto& v) { o.centroidScatterPpm = parseNumber(k, v); }},
      {"fragments", [&](auto& k, auto& v) { o.fragmentsPerPrecursor = parseInteger<std::uint32_t>(k, v); }},
      {"fragment-yield", [&](auto& k, auto& v) { o.fragmentYield = parseNumber(k, v); }},
      {"calibrants",
       [&](auto& k, auto& v) {
         // Choosing a mode leaves the number of calibration spectra and the calibrant intensity
         // alone; they have their own options below.
         o.calibrants = chooseWord<CalibrantMode>(k, v, {{"none", CalibrantMode::None}, {"segment", CalibrantMode::Segment},
                                                     {"throughout", CalibrantMode::Throughout}});
       }},
      {"calibration-spectra", [&](auto& k, auto& v) { o.calibrationSpectra = parseInteger<std::uint32_t>(k, v); }},
      {"calibrant-intensity", [&](auto& k, auto& v) { o.calibrantIntensity = parseNumber(k, v); }},
      {"damage",
       [&](auto& k, auto& v) {
         // Maps each word to a pointer to a bool member of DamageOptions, so that one callback
         // covers all the kinds. A new kind needs a bool member, a row here and its word in the
         // help text. The words often differ from the member names: "version" sets wrongVersion
         // and "codec-count" sets codecCountExceedsData.
         const std::map<std::string, bool DamageOptions::*> kinds = {
             {"zero-size", &DamageOptions::zeroBlockSize},
             {"short-size", &DamageOptions::shortBlockSize},
             {"pool-zero-size", &DamageOptions::poolZeroBlockSize},
             {"entry-short-size", &DamageOptions::entryShortSize},
             {"version", &DamageOptions::wrongVersion},
             {"line-version", &DamageOptions::wrongLineVersion},
             {"disordered-lines", &DamageOptions::disorderedLines},
             {"truncated-qdx", &DamageOptions::truncatedMain},
             {"truncated-idx", &DamageOptions::truncatedIndex},
             {"truncated-xtr", &DamageOptions::truncatedExtra},
             {"codec-count", &DamageOptions::codecCountExceedsData},
             {"zlib-short", &DamageOptions::zlibCutShort},
             {"no-compression-info", &DamageOptions::noCompressionInfo},
             {"idx-cut-at-entry", &DamageOptions::indexCutAtEntry},
             {"xtr-empty-container", &DamageOptions::extraEmptyContainer},
             {"rt-backwards", &DamageOptions::rtBackwards},
             {"msms-line-layout", &DamageOptions::msmsLineLayout},
             {"msms-line-count", &DamageOptions::msmsLineCount},
             {"line-count-low", &DamageOptions::lineCountLow},
             {"idx-swapped-conditions", &DamageOptions::indexSwappedConditions},
             {"idx-swapped-lines", &DamageOptions::indexSwappedLines},
             {"idx-duplicate-condition", &DamageOptions::indexDuplicateCondition},
             {"idx-condition-offset", &DamageOptions::indexConditionOffset}};
         // The call binds tighter than .*, so the chosen member pointer is applied to `d` and that
         // flag is set. Other flags are left as they are, which is what makes --damage repeatable:
         // "zero-size" followed by "version" leaves both set.
         d.*chooseWord(k, v, kinds) = true;
       }},
      {"damage-spectrum", [&](auto& k, auto& v) { d.spectrum = parseInteger<std::uint32_t>(k, v); }},
      {"damage-calibration", [&](auto& k, auto& v) { d.calibrationField = parseCalibrationField(k, v, false); }},
      {"damage-calibration-all", [&](auto& k, auto& v) { d.calibrationField = parseCalibrationField(k, v, true); }},
      {"damage-line-intensity",
       [&](auto& k, auto& v) {
         // The non-finite values get their own words, so they do not depend on what parseNumber
         // accepts. A NaN is unequal even to itself, so code that looks for this value later has
         // to use isnan and not a comparison.
         const std::map<std::string, double> special = {{"nan", std::nan("")}, {"inf", HUGE_VAL}, {"-inf", -HUGE_VAL}};
         // The lookup is exact and case-sensitive: "inf" is found, while "Inf" goes on to
         // parseNumber.
         const auto it = special.find(v);
         d.lineIntensity = it != special.end() ? it->second : parseNumber(k, v);
       }},
  };
  // Options without a value. Those beginning with "no-" clear a setting and the others turn one
  // on; there is no flag for the opposite direction, so a later argument cannot take one back.
  const std::map<std::string, std::function<void()>> flags = {
      {"no-temperature-compensation", [&] { o.temperatureCompensation = false; }},
      {"no-instrument-info", [&] { o.instrumentInfo = false; }},
      {"windows-1252", [&] { o.windows1252 = true; }},
      {"no-line-widths", [&] { o.lineWidths = false; }},
      {"no-line-extras", [&] { o.lineExtras = false; }},
      {"second-acquisition-mode", [&] { o.secondAcquisitionMode = true; }},
      {"spread-mz-range", [&] { o.spreadMzRange = true; }},
      {"one-ms1-line-spectrum", [&] { o.singleMs1LineSpectrum = true; }},
  };

  // A preset replaces the whole Options object, damage settings included, and discards whatever
  // earlier callbacks stored; this is why the help text asks for --large first. The assignment
  // happens in place, so the references held by the other callbacks stay valid.
  const std::map<std::string, std::function<void()>> presets = {
      {"large", [&] { o = Options::large(); }},
  };
  // Presets and flags have the same type, so swapping them here would still compile and would
  // silently change their roles.
  return {presets, flags, valued};
}

}  // namespace

// Hands the shared parser the option type, the function that builds the table for an Options
// object, and the check for the finished options. Rules that involve more than one option belong
// in validate, since a callback sees only the values set before it ran.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  return synthcommon::parseCommandLine<Options>(arguments, ownOptions, validate);
}

}  // namespace qdxsynth
