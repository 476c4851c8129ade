/*
 * Adds the calibrant ions to the plan, settles which spectrum the damage switches hit, and fills
 * the key and value list that describes the acquisition. Calibrants go into both the plan and the
 * truth, linked by index. The damage step runs on finished spectra, because it looks them up by id
 * and tests which blocks they carry. Requests that cannot be met end in std::invalid_argument
 * before the list is written.
 */
#include "plan.hpp"

#include "texts.hpp"

#include <qdxsynth/codec.hpp>

#include <synthcommon/isotopes.hpp>
#include <synthcommon/number_text.hpp>

#include <algorithm>
#include <stdexcept>

namespace qdxsynth::detail {
namespace {

struct CalibrantSpec {
  const char* name;
  double mz;
};

// Singly charged calibrant ions with their reference m/z.
constexpr CalibrantSpec kPositiveCalibrants[] = {
    {"cal-118", 118.086255},   {"cal-222", 222.098745}, {"cal-322", 322.048121},   {"cal-444", 444.117231},
    {"cal-622", 622.028960},   {"cal-801", 801.054132}, {"cal-922", 922.009798},   {"cal-1122", 1121.998014},
    {"cal-1222", 1221.990637}, {"cal-1522", 1521.971475}, {"cal-1822", 1821.952313}};
constexpr CalibrantSpec kNegativeCalibrants[] = {
    {"cal-113", 112.985587},   {"cal-203", 202.963478},   {"cal-302", 301.998139}, {"cal-432", 431.982740},
    {"cal-602", 601.978977},   {"cal-833", 833.012415},   {"cal-1034", 1033.988109}, {"cal-1234", 1233.977003},
    {"cal-1334", 1333.968947}, {"cal-1634", 1633.949786}};

void addCalibrants(Plan& plan, std::uint8_t polarity) {
  const Options& o = plan.options;
  const auto* begin = polarity == 0 ? std::begin(kPositiveCalibrants) : std::begin(kNegativeCalibrants);
  const auto* end = polarity == 0 ? std::end(kPositiveCalibrants) : std::end(kNegativeCalibrants);
  // Counts table entries, including those skipped below, so a calibrant keeps its intensity when
  // the m/z range changes.
  std::uint32_t k = 0;
  for (const auto* spec = begin; spec != end; ++spec, ++k) {
    const double mass = synthcommon::massFromMz(spec->mz, 1, polaritySign(polarity));
    const synthcommon::Envelope envelope = synthcommon::isotopeEnvelope(spec->mz, 1, mass);
    // The whole envelope has to fit: a calibrant is left out when its reference m/z is below the
    // range or its last isotope peak is above it.
    if (spec->mz < o.mzLow || envelope.mz.back() > o.mzHigh) {
      continue;
    }
    synthcommon::CalibrantTruth c;
    // Ids count the accepted calibrants from 1 and run on from the positive to the negative list.
    c.id = static_cast<std::uint32_t>(plan.truth.calibrants.size() + 1);
    c.name = spec->name;
    c.mz = spec->mz;
    c.charge = 1;
    c.storedMz = storedMz(plan, spec->mz);
    // Every calibrant well above the recalibration's default intensity threshold, with some spread.
    c.intensity = o.calibrantIntensity * (0.75 + 0.05 * static_cast<double>((k * 7) % 10));
    c.isotopes = envelope;
    CalibrantPlan p;
    p.species = addSpecies(plan, envelope);
    p.polarity = polarity;
    // Taken before the push_back below, so it is the index the new truth entry is about to get.
    p.truth = static_cast<std::uint32_t>(plan.truth.calibrants.size());
    plan.calibrants.push_back(p);
    plan.truth.calibrants.push_back(std::move(c));
  }
}

}  // namespace

// Mixed polarity passes both tests and gets both lists, positive first. planAxes must have run,
// since stored m/z and peak widths come from the axes.
void planCalibrants(Plan& plan) {
  const Options& o = plan.options;
  if (o.calibrants == CalibrantMode::None) {
    return;
  }
  if (o.polarity != Polarity::Negative) {
    addCalibrants(plan, 0);
  }
  if (o.polarity != Polarity::Positive) {
    addCalibrants(plan, 1);
  }
}

void planDamageAndInfo(Plan& plan) {
  const Options& o = plan.options;
  const DamageOptions& d = o.damage;
  if (d.calibrationField && plan.storedAxis.isFourierTransform()) {
    throw std::invalid_argument("option damage-calibration: the Fourier-transform calibration has no such field");
  }
  // A spectrum number given by the user is used as it is, after a range check. With 0 and a switch
  // set, a fitting spectrum is chosen; with neither, damageSpectrum stays 0.
  if (d.spectrum != 0) {
    if (d.spectrum > plan.spectra.size()) {
      throw std::invalid_argument("option damage-spectrum: the acquisition has only " +
                                  std::to_string(plan.spectra.size()) + " spectra");
    }
    plan.damageSpectrum = d.spectrum;
  } else if (d.any()) {
    const bool needsProfile = d.codecCountExceedsData || d.zlibCutShort;
    const bool msms = d.msmsLineLayout || d.msmsLineCount;
    const bool needsLine = d.wrongLineVersion || d.disorderedLines || msms || d.lineIntensity.has_value() ||
                           d.lineCountLow || d.indexSwappedLines;
    const bool needsBlock = d.truncatedMain;
    std::vector<std::uint32_t> candidates;
    for (const SpectrumPlan& s : plan.spectra) {
      // The MS/MS line switches need an MS/MS spectrum and the others an MS1 spectrum. Calibration
      // spectra are not candidates, and the blocks to be damaged must be present.
      if ((s.msLevel != 0) == msms && !s.calibration && (!needsProfile || s.profile) && (!needsLine || s.line) &&
          (!needsBlock || s.line || s.profile)) {
        candidates.push_back(s.id);
      }
    }
    if (candidates.empty()) {
      throw std::invalid_argument("no spectrum of the main part has the level and block the damage switches need");
    }
    // Takes the middle candidate, so the damage has spectra around it where possible: of 8
    // candidates it is the fifth.
    plan.damageSpectrum = candidates[candidates.size() / 2];
  }
  // Ids start at 1 and have no gaps, hence the subtraction. The pointer is null when no damage is
  // asked for, and the checks below then do nothing.
  const SpectrumPlan* damaged = plan.damageSpectrum ? &plan.spectra[plan.damageSpectrum - 1] : nullptr;
  // These block checks matter for a number given by the user; a spectrum chosen above has already
  // met them.
  if (damaged && (d.codecCountExceedsData || d.zlibCutShort) && !damaged->profile) {
    throw std::invalid_argument("option damage-spectrum: spectrum " + std::to_string(plan.damageSpectrum) +
                                " has no profile block");
  }
  if (damaged && d.truncatedMain && !damaged->line && !damaged->profile) {
    throw std::invalid_argument("option damage-spectrum: spectrum " + std::to_string(plan.damageSpectrum) +
                                " has no line or scan block to cut");
  }
  if (damaged && (d.wrongLineVersion || d.disorderedLines || d.lineCountLow || d.indexSwappedLines) && !damaged->line) {
    throw std::invalid_argument("option damage-spectrum: spectrum " + std::to_string(plan.damageSpectrum) +
                                " has no line block");
  }

  auto& info = plan.truth.info;
  // This assignment replaces the whole list, so it has to come before the first add.
  info = describe(o);
  auto add = [&info](const std::string& key, std::string value) { info.emplace_back(key, std::move(value)); };
  add("generator", "qdx-synth 1");
  add("mobility", "none");
  // Mixed polarity is written as 1, the same as positive.
  add("polarity-sign", o.polarity == Polarity::Negative ? "-1" : "1");
  add("proton-mass", synthcommon::numberText(synthcommon::kProtonMass));
  add("isotope-spacing", synthcommon::numberText(synthcommon::kIsotopeSpacing));
  add("time-base-us", std::to_string(kTimeBaseMicroseconds));
  add("codec-uuid", o.codec == Codec::None ? std::string() : codecIdentity(o.codec).uuid);
  add("sample-name", utf8FromWindows1252(sampleName(o)));
  if (plan.trueAxis.isFourierTransform()) {
    auto ftms = [&add](const std::string& prefix, const FtmsCalibration& f) {
      add(prefix + ".frequency-high", synthcommon::numberText(f.frequencyHigh));
      add(prefix + ".beta", synthcommon::numberText(f.beta));
      add(prefix + ".frequency-low", synthcommon::numberText(f.frequencyLow));
      add(prefix + ".frequency-width", synthcommon::numberText(f.frequencyWidth));
      add(prefix + ".size", std::to_string(f.size));
      add(prefix + ".mode", std::to_string(f.calibrationMode));
    };
    ftms("ftms.true", plan.trueAxis.ftms());
    ftms("ftms.stored", plan.storedAxis.ftms());
  } else {
    synthcommon::appendTofCalibrationInfo(info, "mz.true", plan.trueAxis.tof(), false);
    synthcommon::appendTofCalibrationInfo(info, "mz.stored", plan.storedAxis.tof(), false);
  }
  if (!plan.calibrants.empty()) {
    // high below low means that no spectrum has been seen yet. Times 2.0 and 3.5 give 2.0 to 3.5;
    // if no spectrum carries calibrants, the pair stays 0 and -1, an empty interval.
    double low = 0.0, high = -1.0;
    for (const SpectrumPlan& s : plan.spectra) {
      const bool carries = s.msLevel == 0 && (o.calibrants == CalibrantMode::Throughout || s.calibration);
      if (carries) {
        low = high < low ? s.rt : std::min(low, s.rt);
        high = std::max(high, s.rt);
      }
    }
    add("calibrant-rt-begin", synthcommon::numberText(low));
    add("calibrant-rt-end", synthcommon::numberText(high));
  }
  // Records the spectrum really used, which can differ from the option when the choice was
  // automatic; 0 means none.
  add("damage-spectrum-used", std::to_string(plan.damageSpectrum));
}

}  // namespace qdxsynth::detail
