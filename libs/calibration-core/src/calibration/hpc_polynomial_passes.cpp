// The numerical work of one HPC generation: the search for the quadratic constant common to all
// spots and one pass of the correction polynomial.
#include "calibration/hpc_polynomial.hpp"

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_hpc.hpp>
#include <calibration-core/utilities/i_calibration_tof_utilities.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <stdexcept>

namespace qarn::calibration {

namespace {

// The function-local static is built on the first call and then shared by all objects of the
// class, so it must not carry state belonging to one calibration. Its initialisation is
// thread-safe by the language.
ICalibrationTOFUtilities const& tofUtilities() {
  static ICalibrationTOFUtilitiesPtr const utilities = createCalibrationTOFUtilities();
  return *utilities;
}

// The shared or cast-able pointer type takes over ownership of the fresh clone through release(),
// so changes made to the result do not reach the transformation handed in.
ICalibrationTransformatorPtr cloned(ICalibrationTransformatorPtr const& t) { return ICalibrationTransformatorPtr(clone(t).release()); }

}  // namespace

// A spot starts empty and passes through prepareSpot, Calibrate and recalibratePrepared in that
// order. The lists are only appended to while preparing, so a new object is needed for each spot
// and each pass.
struct HPCPolynomial::PreparedSpot {
  /// A is calibrated and recalibrated; B only converts the window masses back to raw values.
  ICalibrationTransformatorPtr a;
  ICalibrationTransformatorPtr b;
  // Peak masses inside the global window, in input order, as the spot's original transformation
  // gave them.
  std::vector<double> windowMasses;
  /// The matched pairs of the calibration test.
  std::vector<double> calibrationRaw;
  // Runs parallel to calibrationRaw: equal indices form one pair.
  std::vector<double> calibrationReference;
  /// Per assigned calibrant: the mass before and after the recalibration and the reference mass.
  std::vector<double> measured;
  std::vector<double> recalibrated;
  std::vector<double> reference;
};

// Matching goes from reference to peak and does not reserve peaks, so two references closer
// together than twice the tolerance can both take the same peak. A reference without a matching
// peak adds no pair, which keeps the two calibration lists equally long.
void HPCPolynomial::prepareSpot(std::vector<double> const& masses, std::vector<double> const& intensities,
                                ICalibrationTransformatorPtr const& transformation,
                                std::vector<double> const& allReferenceMasses, PreparedSpot& spot) const {
  spot.a = cloned(transformation);
  spot.b = cloned(transformation);

  // The peaks inside the global mass window; a peak without intensity counts as intensity 0.
  std::vector<double> windowIntensities;
  for (std::size_t j = 0; j < masses.size(); ++j) {
    double const m = masses[j];
    // Both bounds are inclusive. A mass that is not a number fails the comparison and is dropped.
    if (m >= globalMinMass_ && m <= globalMaxMass_) {
      spot.windowMasses.push_back(m);
      windowIntensities.push_back(j < intensities.size() ? intensities[j] : 0.0);
    }
  }

  // Each reference mass takes the most intense peak closer than the tolerance (the first of equal
  // maxima); peaks without positive intensity never match.
  for (double const r : allReferenceMasses) {
    // The list size serves as "no peak found", since it is never a valid index.
    std::size_t best = spot.windowMasses.size();
    double bestIntensity = 0.0;
    for (std::size_t j = 0; j < spot.windowMasses.size(); ++j) {
      // The distance must be strictly below the tolerance, and intensity decides, not closeness.
      // With tolerance 1.0 and reference 1000, peaks at 999.9 (intensity 40), 1000.5 (90) and
      // 1001.0 (200) give 1000.5: the last one lies exactly at the tolerance and is left out.
      if (std::fabs(spot.windowMasses[j] - r) < massTolerance_ && windowIntensities[j] > 0.0 &&
          windowIntensities[j] > bestIntensity) {
        best = j;
        bestIntensity = windowIntensities[j];
      }
    }
    if (best < spot.windowMasses.size()) {
      spot.calibrationReference.push_back(r);
      // A is still an unchanged clone here, so this gives the raw value under the spot's original
      // transformation.
      spot.calibrationRaw.push_back(spot.a->MassToRaw(spot.windowMasses[best]));
    }
  }
  spot.a->SetCalibMode(ICalibrationMode::ID_MODE_C1);
}

// B has not been altered since it was cloned, so it leads the window masses back to the raw values
// they belong to; A then turns these into masses in its present state. ReCalibMasses replaces
// spot.a, so constants or conversions taken from it after this call are those of the recalibrated
// transformation.
int HPCPolynomial::recalibratePrepared(PreparedSpot& spot, std::vector<double> const& allReferenceMasses,
                                       std::vector<double> const& hpcVector, double fixedC2) const {
  std::vector<double> raw, masses;
  spot.b->MassToRaw(spot.windowMasses, raw);
  spot.a->RawToMass(raw, masses);
  return ReCalibMasses(spot.a, masses, spot.measured, spot.recalibrated, spot.reference, allReferenceMasses, hpcVector,
                       ICalibrationMode::ID_MODE_C1, fixedC2);
}

// Each spot is recalibrated without a quadratic term, so what that term would explain stays in the
// raw-time errors. These are fitted over all spots as a0 + a1*sqrt(m) + a2*m, and a2 becomes c2.
// Spots that fit badly are dropped and the fit is repeated. On a return without a settled value c2
// is 0 and found is 0; c0 is written only once a fit has run.
int HPCPolynomial::FindC2Value(std::vector<std::vector<double>> const& spotMasses,
                               std::vector<std::vector<double>> const& spotIntensities,
                               std::vector<ICalibrationTransformatorPtr> const& spotTransformations,
                               std::vector<double> const& allReferenceMasses, double& c2, double& c0, int& found,
                               std::vector<double> const& hpcVector) const {
  c2 = 0.0;
  found = 0;

  // One spot's share of the common fit. The three vectors run parallel, and clearing `active`
  // takes the spot out of later fits without shifting the indices of the others.
  struct Contribution {
    double c0 = 0.0;
    std::vector<double> sqrtReference;
    std::vector<double> reference;
    std::vector<double> error;
    bool active = false;
  };
  std::vector<Contribution> contributions;
  std::vector<double> const none;
  for (std::size_t i = 0; i < spotTransformations.size(); ++i) {
    if (!spotTransformations[i]) continue;
    PreparedSpot spot;
    prepareSpot(i < spotMasses.size() ? spotMasses[i] : none, i < spotIntensities.size() ? spotIntensities[i] : none,
                spotTransformations[i], allReferenceMasses, spot);
    // A spot that fails the quadratic test is left out of the search, whereas GeneratePolynomial
    // ignores the same answer.
    if (!Calibrate(spot.a, ICalibrationMode::ID_MODE_QUADRATIC_STANDARD, spot.calibrationRaw, spot.calibrationReference)) continue;
    if (recalibratePrepared(spot, allReferenceMasses, hpcVector, 0.0) != 0) {
      protocol_ << "ERROR: ReCalibMasses failed in FindC2Values " << '\n';
      return -1;
    }
    Contribution c;
    double c1 = 0.0, quadratic = 0.0;
    // Must follow the recalibration: c0 is wanted from the recalibrated transformation, not from
    // the incoming one.
    tofUtilities().GetMainCalibConstants(spot.a, c.c0, c1, quadratic);
    // The raw-time error of every assigned calibrant.
    for (std::size_t k = 0; k < spot.reference.size(); ++k) {
      double const ref = spot.reference[k];
      c.reference.push_back(ref);
      c.sqrtReference.push_back(std::sqrt(ref));
      // Both masses go through the same transformation, so the difference is the mass error
      // expressed in raw units.
      c.error.push_back(spot.a->MassToRaw(spot.recalibrated[k]) - spot.a->MassToRaw(ref));
    }
    // A spot without assigned calibrants stays in the list but counts neither for the fit nor for
    // the keep limit below.
    c.active = !c.reference.empty();
    contributions.push_back(std::move(c));
  }
  if (contributions.empty()) return 0;

  // Integer division rounds down: 10 active spots give 3, so the search stops once 3 or fewer
  // remain; 2 active spots give 0.
  std::size_t const keepLimit =
      static_cast<std::size_t>(std::count_if(contributions.begin(), contributions.end(), [](Contribution const& c) { return c.active; })) /
      3;
  double previous = 0.0;
  std::vector<double> x, y, a;
  for (int iteration = 1;; ++iteration) {
    x.clear();
    y.clear();
    for (Contribution const& c : contributions) {
      if (!c.active) continue;
      x.insert(x.end(), c.sqrtReference.begin(), c.sqrtReference.end());
      y.insert(y.end(), c.error.begin(), c.error.end());
    }
    if (x.size() < 2) return 0;
    PolyFit(2, x, y, a);

    std::vector<double> rms(contributions.size(), 0.0);
    double rmsSum = 0.0, c0Sum = 0.0;
    std::size_t active = 0;
    for (std::size_t s = 0; s < contributions.size(); ++s) {
      Contribution const& c = contributions[s];
      if (!c.active) continue;
      double sum = 0.0;
      for (std::size_t k = 0; k < c.reference.size(); ++k) {
        // The stored reference mass is the square of sqrtReference, so it serves directly as the
        // quadratic term.
        double const residual = a[0] + a[1] * c.sqrtReference[k] + a[2] * c.reference[k] - c.error[k];
        sum += residual * residual;
      }
      rms[s] = std::sqrt(sum / static_cast<double>(c.reference.size()));
      rmsSum += rms[s];
      c0Sum += c.c0;
      ++active;
    }
    double const meanRms = rmsSum / static_cast<double>(active);
    // Taken before spots are dropped below, so the mean c0 and the offset a[0] come from the same
    // set of spots.
    c0 = c0Sum / static_cast<double>(active) + a[0];

    std::size_t kept = 0;
    for (std::size_t s = 0; s < contributions.size(); ++s) {
      if (!contributions[s].active) continue;
      // Spot errors of 1, 1, 1 and 3 have the mean 1.5 and the limit 1.8, so the fourth spot goes.
      // If no spot is dropped, the next round fits the same points, a[2] does not change and the
      // search ends.
      if (rms[s] > 1.2 * meanRms) {
        contributions[s].active = false;
      } else {
        ++kept;
      }
    }
    // `previous` starts at 0, so a first a[2] below 1e-6 in size settles at once. The value
    // returned is from the fit made before the latest removals.
    if (kept <= keepLimit || iteration == 10 || std::fabs(previous - a[2]) < 1e-6) {
      c2 = a[2];
      found = 1;
      return 0;
    }
    previous = a[2];
  }
}

// Collects the mass errors of all spots first, then chooses the range, then fits once. hpcVector
// is the correction currently in force and is only read, as is fixedC2; newHpcVector stays
// untouched when -1 is returned.
int HPCPolynomial::GeneratePolynomial(std::vector<std::vector<double>> const& spotMasses,
                                      std::vector<std::vector<double>> const& spotIntensities,
                                      std::vector<ICalibrationTransformatorPtr> const& spotTransformations,
                                      std::vector<double> const& allReferenceMasses, double& fixedC2,
                                      std::vector<double>& hpcVector, std::vector<double>& newHpcVector,
                                      std::vector<double>& spotRms, std::vector<std::uint32_t>& spotCounts,
                                      std::vector<double>& spotC1) const {
  if (allReferenceMasses.empty()) QARN_THROW(std::invalid_argument("HPCPolynomial::GeneratePolynomial: no reference masses"));
  std::size_t const spots = spotTransformations.size();
  // A spot that is skipped keeps these zeros, so an RMS of 0.0 means a perfect spot only if its
  // count is above 0.
  spotRms.assign(spots, 0.0);
  spotCounts.assign(spots, 0);
  spotC1.assign(spots, 0.0);

  std::vector<double> fitMass, fitError;
  double total1 = 0.0, total2 = 0.0, total3 = 0.0;
  std::size_t totalCount = 0;
  std::vector<double> const none;
  for (std::size_t i = 0; i < spots; ++i) {
    if (!spotTransformations[i]) continue;
    PreparedSpot spot;
    prepareSpot(i < spotMasses.size() ? spotMasses[i] : none, i < spotIntensities.size() ? spotIntensities[i] : none,
                spotTransformations[i], allReferenceMasses, spot);
    // The test's answer is not used; a spot whose test cannot even be prepared is left out.
    try {
      Calibrate(spot.a, ICalibrationMode::ID_MODE_QUADRATIC_STANDARD, spot.calibrationRaw, spot.calibrationReference);
    } catch (std::exception const&) {
      continue;
    }
    if (recalibratePrepared(spot, allReferenceMasses, hpcVector, fixedC2) != 0) {
      protocol_ << "ERROR: ReCalibMasses failed in GeneratePolynomial" << '\n';
      return -1;
    }
    double c0 = 0.0, c2 = 0.0;
    tofUtilities().GetMainCalibConstants(spot.a, c0, spotC1[i], c2);
    for (std::size_t k = 0; k < spot.reference.size(); ++k) {
      fitMass.push_back(spot.reference[k]);
      // The sign matters: a positive error means the recalibrated mass is too high. EvalPolynom is
      // subtracted from this same difference further down.
      fitError.push_back(spot.recalibrated[k] - spot.reference[k]);
    }

    // Spot statistics in ppm: before the recalibration, of the precise mass, and what the current
    // polynomial leaves. The precise mass is the recalibrated one unless A corrects itself (an
    // empty correction gives every mass back unchanged).
    auto const hpc = boost::dynamic_pointer_cast<ICalibrationTransformatorHPC>(spot.a);
    double sum2 = 0.0;
    std::uint32_t count = 0;
    for (std::size_t k = 0; k < spot.reference.size(); ++k) {
      double const ref = spot.reference[k];
      // Keeps the division by the reference mass well away from zero; such a calibrant still
      // entered the fit lists above.
      if (!(ref > 1.0)) continue;
      double const rec = spot.recalibrated[k];
      double const precise = hpc ? hpc->MassToPreciseMass(rec) : rec;
      // A reference of 2000 measured at 2000.1 gives 0.1 / 2000 * 1e6 = 50 ppm.
      double const e1 = (spot.measured[k] - ref) / ref * 1e6;
      double const e2 = std::fabs(precise - ref) / ref * 1e6;
      // Uses the polynomial passed in, not the one about to be fitted. Outside its mass range
      // EvalPolynom gives 0.0, so the full error remains.
      double const e3 = ((rec - ref) - EvalPolynom(ref, hpcVector)) / ref * 1e6;
      total1 += e1 * e1;
      total2 += e2 * e2;
      total3 += e3 * e3;
      sum2 += e2 * e2;
      ++count;
    }
    spotCounts[i] = count;
    spotRms[i] = count > 0 ? std::sqrt(sum2 / count) : 0.0;
    totalCount += count;
  }

  double const n = static_cast<double>(totalCount);
  double const sumError1 = totalCount > 0 ? std::sqrt(total1 / n) : 0.0;
  double const sumError2 = totalCount > 0 ? std::sqrt(total2 / n) : 0.0;
  double const sumError3 = totalCount > 0 ? std::sqrt(total3 / n) : 0.0;
  protocol_ << " Sumerror1=" << sumError1 << "  Sumerror2=" << sumError2 << "   Sumerror3=" << sumError3 << " ";

  double oldMin = 0.0, oldMax = 0.0;
  // This range goes into the protocol only; the fit uses the one derived from the occurrences.
  if (!fitMass.empty()) {
    auto const [lo, hi] = std::minmax_element(fitMass.begin(), fitMass.end());
    oldMin = *lo;
    oldMax = *hi;
  }
  protocol_ << "old min,max=" << oldMin << " " << oldMax << " ";

  // Every fit point counts for the last reference mass closer than 0.2 Da (the first one when none
  // is); the range runs from the first to the last reference mass counted often enough.
  std::vector<std::uint32_t> occurrences(allReferenceMasses.size(), 0);
  for (double const m : fitMass) {
    std::size_t owner = 0;
    for (std::size_t j = 0; j < allReferenceMasses.size(); ++j) {
      if (std::fabs(allReferenceMasses[j] - m) < 0.2) owner = j;
    }
    ++occurrences[owner];
  }
  std::size_t first = 0, last = 0;
  bool any = false;
  for (std::size_t j = 0; j < occurrences.size(); ++j) {
    if (occurrences[j] >= minReferenceOccurrences_) {
      if (!any) first = j;
      last = j;
      any = true;
    }
  }
  // First and last are positions, so the reference masses must be in ascending order. With 5
  // occurrences needed, references 800, 1200, 2000 and 3000 counted 2, 6, 3 and 7 times give the
  // range 1199 to 3001; 2000 lies between the bounds and still contributes its points. The margin
  // of 1 Da keeps the bounding references inside the strict comparison below.
  double const newMin = allReferenceMasses[first] - 1.0;
  double const newMax = allReferenceMasses[last] + 1.0;
  protocol_ << "new min,max=" << newMin << " " << newMax << " ";

  std::vector<double> x, y;
  for (std::size_t k = 0; k < fitMass.size(); ++k) {
    if (newMin < fitMass[k] && fitMass[k] < newMax) {
      x.push_back(fitMass[k]);
      y.push_back(fitError[k]);
    }
  }
  protocol_ << "Len=" << fitMass.size() << "  uLen=" << x.size() << " ";

  if (static_cast<std::uint64_t>(order_) > static_cast<std::uint64_t>(x.size()) + 1) return -1;
  std::vector<double> coefficients;
  PolyFit(order_, x, y, coefficients);
  // Written only after the fit has returned, so an error thrown by the fitter leaves the caller's
  // vector as it was. An order of 4 gives 7 elements: two bounds and five coefficients.
  newHpcVector.clear();
  newHpcVector.push_back(newMin);
  newHpcVector.push_back(newMax);
  newHpcVector.insert(newHpcVector.end(), coefficients.begin(), coefficients.end());
  return 0;
}

}  // namespace qarn::calibration
