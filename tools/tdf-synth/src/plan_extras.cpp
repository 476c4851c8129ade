/*
 * Fills the parts of a plan that come after calibrations and frames: the calibrant ions, the
 * states of the calibration database, the damaged frame and the Info rows. Each planner reads
 * Plan::options and writes its results back into the same Plan. The polarity sign, the 1/K0 of the
 * scans, the frame lists and both sets of calibrations must therefore be in place before the
 * planner that reads them runs.
 */
#include "planners.hpp"

#include <synthcommon/isotopes.hpp>
#include <synthcommon/number_text.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tdfsynth::detail {
using synthcommon::CalibrantTruth;
using synthcommon::CalibrationStateTruth;
using synthcommon::Envelope;
using synthcommon::Rng;
using synthcommon::deriveSeed;
using synthcommon::kIsotopeSpacing;
using synthcommon::kProtonMass;
using synthcommon::massFromMz;

namespace {

struct CalibrantSpec {
  const char* name;
  double mz;
  double oneOverK0;
};

// Singly charged calibrant ions with their reference m/z and 1/K0.
constexpr CalibrantSpec kPositiveCalibrants[] = {
    {"cal-322", 322.048121, 0.7318}, {"cal-622", 622.028960, 0.9848}, {"cal-922", 922.009798, 1.1895},
    {"cal-1222", 1221.990637, 1.3820}, {"cal-1522", 1521.971475, 1.5640}};
constexpr CalibrantSpec kNegativeCalibrants[] = {
    {"cal-302", 301.998139, 0.6678}, {"cal-602", 601.978977, 0.8782}, {"cal-1034", 1033.988109, 1.2540},
    {"cal-1334", 1333.968947, 1.3850}, {"cal-1634", 1633.949786, 1.5704}};

// Mason-Schamp relation with the reduced mass of the ion and nitrogen at 305 K. The ion mass is
// taken as m/z times charge, so the charge carriers count as part of it. For m/z 622.02896, charge
// 1 and 1/K0 0.9848 the reduced mass is about 26.806 and the result about 201.6 square angstroms.
double ccsFromOneOverK0(double oneOverK0, double mz, int charge) {
  constexpr double gas = 28.0134;
  constexpr double temperature = 305.0;
  const double mass = mz * std::abs(charge);
  const double reduced = mass * gas / (mass + gas);
  return oneOverK0 * 18509.863216340458 * std::abs(charge) / std::sqrt(reduced * temperature);
}

/// A version-4 UUID text from the generator's own random numbers.
std::string uuid(Rng& rng) {
  const std::uint64_t a = rng.next();
  const std::uint64_t b = rng.next();
  // 32 hex digits, four hyphens and the terminating zero. The 4 in the format is the version
  // digit; 0x8000 with 14 random bits makes the variant digit 8, 9, a or b.
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xfff),
                static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3fff)),
                static_cast<unsigned long long>(b & 0xffffffffffffull));
  return text;
}

}  // namespace

void planCalibrants(Plan& plan) {
  const Options& o = plan.options;
  if (!o.calibrationSegment) {
    return;
  }
  // Taking the smaller and larger end lets 1/K0 rise or fall with the scan number.
  const double kLow = std::min(plan.scanOneOverK0.front(), plan.scanOneOverK0.back());
  const double kHigh = std::max(plan.scanOneOverK0.front(), plan.scanOneOverK0.back());
  const double sigma = 0.8 * o.oneOverK0Sigma;
  const double epsilon = o.mzShiftPpm * 1.0e-6;
  const double eta = o.mobilityShiftPercent / 100.0;
  // Both arrays need the same number of entries: with different lengths the conditional would
  // yield a pointer, and the range-for would not compile.
  const auto& specs = plan.polaritySign > 0 ? kPositiveCalibrants : kNegativeCalibrants;
  for (const CalibrantSpec& spec : specs) {
    const Envelope envelope = synthcommon::isotopeEnvelope(spec.mz, 1, massFromMz(spec.mz, 1, plan.polaritySign));
    // An ion is kept only if its whole envelope and 4 sigma of mobility on both sides fit. With
    // sigma 0.01 and scans covering 0.7 to 1.5, the ion at 0.7318 lies below the limit of 0.74 and
    // is skipped.
    if (spec.mz < o.mzLow || envelope.mz.back() > o.mzHigh || spec.oneOverK0 < kLow + 4.0 * sigma ||
        spec.oneOverK0 > kHigh - 4.0 * sigma) {
      continue;
    }
    CalibrantTruth c;
    // Counting the kept ions leaves no gaps in the ids when a calibrant is skipped.
    c.id = static_cast<std::uint32_t>(plan.truth.calibrants.size() + 1);
    c.name = spec.name;
    c.mz = spec.mz;
    c.charge = 1;
    c.oneOverK0 = spec.oneOverK0;
    c.ccs = ccsFromOneOverK0(spec.oneOverK0, spec.mz, 1);
    // The stored values carry the shifts: at 10 ppm, m/z 622.02896 is stored as about 622.03518.
    c.storedMz = spec.mz * (1.0 + epsilon);
    c.storedOneOverK0 = spec.oneOverK0 * (1.0 + eta);
    c.intensity = o.calibrantIntensity;
    c.isotopes = envelope;
    // Both lists grow together, so one index addresses the same ion in each. The species is placed
    // at the true 1/K0, not the stored one.
    plan.calibrants.push_back(addSpecies(plan, envelope, spec.oneOverK0, sigma));
    plan.truth.calibrants.push_back(std::move(c));
  }
}

void planCalibrationStates(Plan& plan) {
  const Options& o = plan.options;
  if (!o.calibrationDatabase) {
    return;
  }
  Rng rng(deriveSeed(o.seed, kKeyStream));
  const bool mobility = o.store == StoreKind::FrameStore;
  auto add = [&](const char* source, bool frameCalibrators, bool mappedAll, bool mobilityMapped, bool ownPolarity,
                 double ppm, double percent) {
    CalibrationStateTruth s;
    s.id = static_cast<std::int64_t>(plan.truth.calibrationStates.size() + 1);
    // Keys are drawn in call order, so inserting or moving an add call changes the keys of the
    // states after it.
    s.key = uuid(rng);
    s.source = source;
    s.hasFrameCalibrators = frameCalibrators;
    // With frame calibrators a state counts as complete only if every frame is mapped; a reference
    // alone only has to match the polarity.
    const bool mzComplete = frameCalibrators ? mappedAll : ownPolarity;
    s.completeWithoutMobility = mzComplete;
    s.completeWithMobility = mzComplete && mobility && mobilityMapped && mappedAll;
    s.mzShiftPpm = ppm;
    s.mobilityShiftPercent = mobility ? percent : 0.0;
    plan.truth.calibrationStates.push_back(std::move(s));
  };
  // 1: the acquisition's own calibration as a reference-only state.
  add("acquisition", false, true, true, true, o.mzShiftPpm, o.mobilityShiftPercent);
  // 2: a recalibration to the true scales with one calibration per frame.
  add("mavo", true, true, true, true, 0.0, 0.0);
  // 3: like 2 but 10 ppm / 0.5 % off and without the last frame: incomplete.
  add("mavo", true, false, true, true, 10.0, 0.5);
  // 4: reference only, true m/z scale, no mobility rows: complete only without mobility data.
  add("mavo-mz", false, true, false, true, 0.0, 0.0);
  // 5: a reference for the other polarity only: never complete for this acquisition.
  add("acquisition", false, true, true, false, 0.0, 0.0);
}

void planDamageAndInfo(Plan& plan) {
  const Options& o = plan.options;
  const DamageOptions& d = o.damage;
  if (d.frame != 0) {
    plan.damageFrame = d.frame;
  } else if (d.truncateBinary && !(d.inconsistentBlockSize || d.inconsistentScanOffsets ||
                                   d.zstdWithoutContentSize || d.nullTimsId || d.zstdBomb ||
                                   d.scanIndexBeyondContent)) {
    // Truncation without one of the listed block damages goes to the last frame.
    plan.damageFrame = plan.frames.back().id;
  } else if (d.any()) {
    // The middle main MS1 frame, for instance entry 3 of 7. The list must not be empty here.
    plan.damageFrame = plan.frames[plan.mainMs1Frames[plan.mainMs1Frames.size() / 2]].id;
  }

  auto& info = plan.truth.info;
  // This assignment replaces the whole list, so it has to come before the rows appended below.
  info = describe(o);
  auto add = [&info](const std::string& key, std::string value) { info.emplace_back(key, std::move(value)); };
  add("generator", "tdf-synth 1");
  add("polarity-sign", std::to_string(plan.polaritySign));
  add("proton-mass", synthcommon::numberText(kProtonMass));
  add("isotope-spacing", synthcommon::numberText(kIsotopeSpacing));
  synthcommon::appendTofCalibrationInfo(info, "mz.true", plan.trueMz, true);
  synthcommon::appendTofCalibrationInfo(info, "mz.stored", plan.storedMz, true);
  auto mobility = [&add](const std::string& prefix, const MobilityCalibration& m) {
    add(prefix + ".ndelay", std::to_string(m.ndelay));
    add(prefix + ".ncycles", std::to_string(m.ncycles));
    add(prefix + ".vstart", synthcommon::numberText(m.vstart));
    add(prefix + ".vend", synthcommon::numberText(m.vend));
    add(prefix + ".transit", synthcommon::numberText(m.transit));
    add(prefix + ".c0", synthcommon::numberText(m.c0));
    add(prefix + ".c1", synthcommon::numberText(m.c1));
    add(prefix + ".vmin", synthcommon::numberText(m.vmin));
    add(prefix + ".vmax", synthcommon::numberText(m.vmax));
  };
  mobility("mobility.true", plan.trueMobility);
  mobility("mobility.stored", plan.storedMobility);
  add("damage-frame-used", std::to_string(plan.damageFrame));
}

}  // namespace tdfsynth::detail
