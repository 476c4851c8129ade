/*
 * Checks MGF records against the planted precursors. targets first turns each precursor into a
 * retention-time span and a list of acceptable masses, and checkMgf then tests every record
 * against all of these through carries. Records that fit none are counted as unmatched, and
 * describe words the reason for the first few.
 */
#include <featurescore/mgf_check.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace featurescore {
namespace {

/// One mass a record may carry for a precursor.
struct Mass {
  double mz;
  int charge;
};

// One precursor as records are compared with it: the time span is in the unit of the frame times,
// and both its ends are inclusive.
struct Target {
  std::uint32_t precursor;
  double rtLow;
  double rtHigh;
  std::vector<Mass> masses;
};

std::vector<Target> targets(const synthcommon::Truth& truth, const Tolerances& t) {
  std::map<std::uint32_t, double> frameTime;
  for (const synthcommon::FrameTruth& f : truth.frames) frameTime[f.id] = f.time;
  // Holds pointers into truth.features, which are used only within this function.
  std::map<std::uint32_t, const synthcommon::FeatureTruth*> featureById;
  for (const synthcommon::FeatureTruth& f : truth.features) featureById[f.id] = &f;

  std::vector<Target> result;
  for (const synthcommon::PrecursorTruth& p : truth.precursors) {
    Target target{p.id, 0.0, 0.0, {}};
    // True until a known frame has set both ends of the span, so the 0.0 placeholders never enter
    // the min and max.
    bool first = true;
    std::vector<std::uint32_t> frames = p.frames;
    frames.push_back(p.parentFrame);
    for (std::uint32_t id : frames) {
      const auto time = frameTime.find(id);
      if (time == frameTime.end()) continue;
      target.rtLow = first ? time->second : std::min(target.rtLow, time->second);
      target.rtHigh = first ? time->second : std::max(target.rtHigh, time->second);
      first = false;
    }
    if (first) continue;  // no known frame: the precursor cannot be placed in time
    const auto own = featureById.find(p.feature);
    // Without a known feature the span stays that of the frames alone.
    const double widen = own != featureById.end() ? t.rtSigmas * own->second->rtSigma : 0.0;
    target.rtLow -= widen;
    target.rtHigh += widen;

    target.masses.push_back({p.monoisotopicMz, p.charge});
    target.masses.push_back({p.storedMonoisotopicMz, p.charge});
    // The window is centred on isolationMz: 500 with a width of 2 covers 499 to 501.
    const double low = p.isolationMz - 0.5 * p.isolationWidth;
    const double high = p.isolationMz + 0.5 * p.isolationWidth;
    for (const synthcommon::FeatureTruth& f : truth.features) {
      // Skips features whose own elution range does not overlap the span, which is already widened
      // here.
      if (f.rtApex + t.rtSigmas * f.rtSigma < target.rtLow || f.rtApex - t.rtSigmas * f.rtSigma > target.rtHigh) continue;
      if (std::any_of(f.isotopes.mz.begin(), f.isotopes.mz.end(), [&](double mz) { return mz >= low && mz <= high; })) {
        // The monoisotopic m/z is added even when only a heavier isotope peak lies in the window.
        // The precursor's own feature may be added again, which does not change the outcome of
        // carries.
        target.masses.push_back({f.monoisotopicMz, f.charge});
      }
    }
    result.push_back(std::move(target));
  }
  return result;
}

bool carries(const Target& target, const MgfPepmass& pepmass, std::optional<int> recordCharge, double ppm) {
  // A charge on the PEPMASS line takes precedence over the record's CHARGE; with neither, any
  // charge is accepted.
  const std::optional<int> charge = pepmass.charge ? pepmass.charge : recordCharge;
  return std::any_of(target.masses.begin(), target.masses.end(), [&](const Mass& m) {
    return std::abs(pepmass.mz - m.mz) <= m.mz * ppm * 1.0e-6 && (!charge || std::abs(*charge) == m.charge);
  });
}

std::string describe(const MgfRecord& r) {
  std::ostringstream s;
  s << "line " << r.beginLine << ": ";
  if (r.pepmass.empty()) return s.str() + "record without PEPMASS";
  if (!r.rtSeconds) return s.str() + "record without RTINSECONDS";
  s << "PEPMASS";
  for (const MgfPepmass& p : r.pepmass) s << " " << p.mz;
  s << " at RTINSECONDS " << *r.rtSeconds << " matches no planted precursor";
  return s.str();
}

}  // namespace

double MgfCheck::matchedFraction() const {
  if (records == 0) return precursors == 0 ? 1.0 : 0.0;
  return static_cast<double>(matchedRecords) / static_cast<double>(records);
}

MgfCheck checkMgf(const std::vector<MgfRecord>& records, const synthcommon::Truth& truth,
                  const Tolerances& tolerances) {
  const std::vector<Target> all = targets(truth, tolerances);
  MgfCheck check;
  check.records = records.size();
  check.precursors = truth.precursors.size();
  // A set, so a precursor named by several records counts once.
  std::set<std::uint32_t> covered;
  for (const MgfRecord& r : records) {
    bool matched = false;
    // The check for an empty list is needed because all_of is true for one.
    if (!r.pepmass.empty() && r.rtSeconds) {
      for (const Target& target : all) {
        if (*r.rtSeconds < target.rtLow || *r.rtSeconds > target.rtHigh) continue;
        // All masses of the record must fit the same precursor; masses spread over two precursors
        // do not match. The loop goes on after a match, so every precursor that fits is marked as
        // covered.
        if (std::all_of(r.pepmass.begin(), r.pepmass.end(),
                        [&](const MgfPepmass& p) { return carries(target, p, r.charge, tolerances.ppm); })) {
          matched = true;
          covered.insert(target.precursor);
        }
      }
    }
    if (matched) {
      ++check.matchedRecords;
    } else if (check.unmatched.size() < 5) {
      check.unmatched.push_back(describe(r));
    }
  }
  check.precursorsCovered = covered.size();
  return check;
}

}  // namespace featurescore
