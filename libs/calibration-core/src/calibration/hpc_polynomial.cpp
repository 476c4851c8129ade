// The HPC polynomial's settings and its generation from raw and mass lists.
#include "calibration/hpc_polynomial.hpp"

#include "calibration/recalibration_control.hpp"

#include <calibration-core/calibration/tof2_to_tof1.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>
#include <calibration-core/legacy/c_ranking.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iomanip>
#include <stdexcept>
#include <utility>

namespace qarn::calibration {

using Calibration::RecalibrationControl;

namespace {

/// The change between two HPC vectors: the root mean square difference in ppm over the integer
/// masses from the integer part of (new minimum + 1) up to, excluding, the integer part of (new
/// maximum - 1). 1e10 when that upper bound is 0; NaN when no integer mass lies in between.
double polynomialChange(HPCPolynomial const& p, std::vector<double> const& oldVector, std::vector<double> const& newVector) {
  // A polynomial vector holds the minimum mass, the maximum mass, then the coefficients. A new
  // range of 800.4 to 3500.6 compares the masses 801 to 3498; the range of the old vector plays no
  // part.
  double const lo = std::trunc(newVector[0] + 1.0);
  double const hi = newVector[1] > 1.0 ? std::trunc(newVector[1] - 1.0) : 0.0;
  // The large value keeps the pass loop of the generation going, as it is above the limit for a
  // settled polynomial.
  if (hi == 0.0) return 1e10;
  double sum = 0.0;
  double count = 0.0;
  for (double j = lo; j < hi; j += 1.0) {
    double const before = p.EvalPolynom(j, oldVector) / j * 1e6;
    double const after = p.EvalPolynom(j, newVector) / j * 1e6;
    sum += (before - after) * (before - after);
    count += 1.0;
  }
  return std::sqrt(sum / count);
}

/// Writes the integer part of an integral value in a field of the width; a value no integer type
/// holds (infinite, NaN, huge) is written as it is.
void writeInteger(std::ostream& os, double value, int width) {
  os << std::setw(width);
  // The limit lies just below 2^63, so the cast is defined. NaN fails the comparison and takes the
  // other branch.
  if (std::fabs(value) < 9e18) {
    os << static_cast<long long>(value);
  } else {
    os << value;
  }
}

/// NaN-safe ascending order (NaN last).
bool ascendingMass(double a, double b) {
  // True only when b alone is NaN. A plain comparison would treat NaN as equal to every mass and
  // break the strict weak ordering std::sort requires.
  if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) && std::isnan(b);
  return a < b;
}

}  // namespace

HPCPolynomial::HPCPolynomial() = default;

HPCPolynomial::~HPCPolynomial() = default;

void HPCPolynomial::Set_Criteria(std::uint32_t order, double ppm, double tolerance, std::uint32_t spots,
                                 std::uint32_t signalsPerSpot, std::uint32_t referenceOccurrences) {
  // An order given through Set_Order takes precedence over this one.
  if (!orderFixed_) order_ = order;
  recalibrationPpm_ = ppm;
  massTolerance_ = tolerance;
  minSpots_ = spots;
  minSignalsPerSpot_ = signalsPerSpot;
  minReferenceOccurrences_ = referenceOccurrences;
}

void HPCPolynomial::Set_Order(std::uint32_t n) {
  // The flag stays set, so the generation keeps this order instead of its default of 6. The value
  // is clamped: 2 becomes 4 and 25 becomes 19.
  orderFixed_ = true;
  order_ = std::clamp<std::uint32_t>(n, 4, 19);
}

void HPCPolynomial::Get_HPCPolynomial(double& minMass, double& maxMass, std::uint32_t& order,
                                      std::vector<double>& coefficients) const {
  coefficients.clear();
  minMass = 0.0;
  maxMass = 0.0;
  order = order_;
  // Before a successful generation the vector may be empty; the limits then stay 0 and the
  // coefficients empty, while the order is still reported.
  if (!hpcCoefficients_.empty()) minMass = hpcCoefficients_[0];
  if (hpcCoefficients_.size() > 1) maxMass = hpcCoefficients_[1];
  if (hpcCoefficients_.size() > 2) coefficients.assign(hpcCoefficients_.begin() + 2, hpcCoefficients_.end());
}

void HPCPolynomial::Get_TOFCoefficients(double& c0, double& c2) const {
  c0 = c0Value_;
  c2 = c2Value_;
}

std::uint32_t HPCPolynomial::Get_MinSignalsPerSpot(ID_DEVICE) const { return 7; }

void HPCPolynomial::SwapD(double& a, double& b) const { std::swap(a, b); }

void HPCPolynomial::SwapUI(std::uint32_t& a, std::uint32_t& b) const { std::swap(a, b); }

void HPCPolynomial::reject(char const* protocolLine, char const* text) {
  // Written before the throw, so the reason remains in the protocol after the exception. Callers
  // rely on this method not returning.
  protocol_ << protocolLine << '\n';
  QARN_THROW(std::runtime_error(text));
}

void HPCPolynomial::GenerateFromRawLists(ID_DEVICE device, std::vector<std::vector<double>> const& spotRawValues,
                                         std::vector<std::vector<double>> const& spotIntensities,
                                         std::vector<ICalibrationTransformatorPtr>& spotTransformations,
                                         std::vector<double> const& referenceMasses, double unused, std::string& message) {
  std::size_t const n = spotRawValues.size();
  // Only too few transformations are rejected here. Surplus ones are carried along in working, and
  // the equal-size check of the internal generation then rejects them.
  if (n > spotTransformations.size()) {
    reject("ERROR: Sizes(Cal) do not match !", "listCalib.size() doesn't match listRawValues.size()");
  }
  if (n == 0) reject("ERROR: no calibration peaks available !", "no calibration peaks available");

  std::vector<std::vector<double>> masses(n);
  std::vector<std::vector<double>> intensities(n);
  // A null entry marks a spot that takes no part; positions are kept so that masses, intensities
  // and transformations stay aligned by spot.
  std::vector<ICalibrationTransformatorPtr> working(spotTransformations.size());
  vxqlegacy::CRanking<unsigned int, double> const ranking;
  for (std::size_t i = 0; i < n; ++i) {
    ICalibrationTransformatorPtr const& given = spotTransformations[i];
    if (given) {
      int const strategy = given->GetStrategyID();
      // These two strategies are converted to first-generation transformations, each by its own
      // function; others are used as given.
      if (strategy == 12 || strategy == 13) {
        // A failed conversion leaves the caller's entry as it was; the spot takes no part.
        ICalibrationTransformatorPtr converted;
        bool const ok = strategy == 12 ? TOF2ToTOF1Transformator(given, converted)
                                       : TOF2ToTOF1TempCompTransformatorVar(given, converted);
        if (ok) {
          // The caller's list is changed in place, and stays changed even if the generation later
          // throws.
          spotTransformations[i] = converted;
          working[i] = converted;
        }
      } else {
        working[i] = given;
      }
    }
    if (!working[i] || spotRawValues[i].empty()) continue;

    std::vector<double> computed;
    working[i]->RawToMass(spotRawValues[i], computed);
    // Indices are sorted instead of the masses, so that each intensity can follow its mass into
    // the new order.
    std::vector<unsigned int> order(computed.size());
    for (std::size_t j = 0; j < order.size(); ++j) order[j] = static_cast<unsigned int>(j);
    ranking.SortIndexByValue(order, computed, static_cast<unsigned int>(order.size()), 0, true);
    std::vector<double> const noIntensities;
    std::vector<double> const& given_intensities = i < spotIntensities.size() ? spotIntensities[i] : noIntensities;
    masses[i].reserve(order.size());
    intensities[i].reserve(order.size());
    for (unsigned int const j : order) {
      masses[i].push_back(computed[j]);
      // Missing intensities become 0: five peaks with three intensities give the last two, in
      // their original order, the value 0.
      intensities[i].push_back(j < given_intensities.size() ? given_intensities[j] : 0.0);
    }
  }

  // Sorted in a copy, so the caller's list keeps its order. GenerateFromMassLists does not sort,
  // so its direct callers' order is passed on as it is.
  std::vector<double> sortedReferences = referenceMasses;
  std::sort(sortedReferences.begin(), sortedReferences.end(), ascendingMass);
  GenerateFromMassLists(device, masses, intensities, working, sortedReferences, unused, message);
}

void HPCPolynomial::GenerateFromMassLists(ID_DEVICE device, std::vector<std::vector<double>> const& spotMasses,
                                          std::vector<std::vector<double>> const& spotIntensities,
                                          std::vector<ICalibrationTransformatorPtr> const& spotTransformations,
                                          std::vector<double> const& referenceMasses, double unused, std::string& message) {
  std::vector<double> spotRms;
  std::vector<std::uint32_t> spotCounts;
  GenerateFromMassListsInternal(device, spotMasses, spotIntensities, spotTransformations, referenceMasses, unused, message,
                                spotRms, spotCounts, true);
}

void HPCPolynomial::GenerateFromMassListsInternal(ID_DEVICE, std::vector<std::vector<double>> const& spotMasses,
                                                  std::vector<std::vector<double>> const& spotIntensities,
                                                  std::vector<ICalibrationTransformatorPtr> const& spotTransformations,
                                                  std::vector<double> const& referenceMasses, double, std::string& message,
                                                  std::vector<double>& spotRms, std::vector<std::uint32_t>& spotCounts,
                                                  bool verbose) {
  // Cleared before validation, so a rejected input does not leave the polynomial of an earlier run
  // behind.
  hpcData_ = HPCData();
  hpcCoefficients_.clear();

  // Validation.
  std::size_t const spots = spotMasses.size();
  if (spots == 0) reject("ERROR: Size is 0!", "hpc polynomial, no data");
  if (spotIntensities.size() != spots || spotTransformations.size() != spots) {
    reject("ERROR: Sizes do not match !", "hpc polynomial, data size mismatch");
  }
  if (referenceMasses.empty()) reject("ERROR: vector of reference masses empty !", "hpc polynomial, no reference mass values");
  // The first non-null transformation sets the strategy that the other non-null ones must share;
  // null entries are skipped throughout.
  auto const firstGiven = std::find_if(spotTransformations.begin(), spotTransformations.end(),
                                       [](ICalibrationTransformatorPtr const& t) { return static_cast<bool>(t); });
  if (firstGiven == spotTransformations.end() || (*firstGiven)->GetStrategyID() == 5) {
    reject("ERROR: vector of calibrators empty !", "hpc polynomial, no calibrators");
  }
  int const strategy = (*firstGiven)->GetStrategyID();
  for (ICalibrationTransformatorPtr const& t : spotTransformations) {
    if (t && t->GetStrategyID() != strategy) reject("ERROR: calib ID do not match !", "hpc polynomial, calib ID doesn't match");
  }
  if (strategy != 1 && strategy != 8 && strategy != 9 && strategy != 12 && strategy != 13) {
    reject("ERROR: calib ID not valid for HPC", "hpc polynomial, calib ID not valid for HPC");
  }

  // Settings of the run.
  if (!orderFixed_) order_ = 6;
  massTolerance_ = 0.3;
  minSpots_ = 1;
  minSignalsPerSpot_ = 7;
  minReferenceOccurrences_ = 1;
  recalibrationPpm_ = generationRecalibrationPpm_;

  // Simple recalibration: every spot on a plain quadratic TOF1 model of its constants (calibration
  // mode 2), recalibrated once with the shift check on. Plain TOF1, also for the temperature-compensated
  // strategies, as only the TOF1 calibrator can recalibrate it; second-generation constants lose C3
  // and the mass shift on the way.
  std::vector<std::vector<double>> workingMasses(spots);
  std::vector<ICalibrationTransformatorPtr> working(spots);
  for (std::size_t i = 0; i < spots; ++i) {
    ICalibrationTransformatorPtr const& t = spotTransformations[i];
    if (!t) continue;
    std::vector<double> raw;
    // The spot's own transformation takes its masses back to raw values, from which the simplified
    // model can compute its masses anew.
    t->MassToRaw(spotMasses[i], raw);

    auto const physical = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(t->GetPhysicalConstants());
    ICalibrationConstantsFunctionalTOF1Ptr tof1;
    if (strategy == 12 || strategy == 13) {
      ICalibrationTransformatorPtr converted;
      // A failed conversion leaves tof1 null, which the check below turns into an exception, just
      // like constants of an unexpected type, for which the cast gives null.
      if (TOF2ToTOF1Transformator(t, converted)) {
        tof1 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(converted->GetFunctionalConstants());
      }
    } else {
      tof1 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(t->GetFunctionalConstants());
    }
    if (!physical || !tof1) {
      QARN_THROW(std::invalid_argument("hpc polynomial, spot transformation without time-of-flight constants"));
    }
    ICalibrationConstantsFunctionalTOF1Ptr const plain =
        createCalibrationConstantsFunctionalTOF1(tof1->GetC0(), tof1->GetC1(), tof1->GetC2(), ICalibrationMode::ID_MODE_C1);
    ICalibrationTransformatorPtr q = createCalibrationTransformatorTOFQuadratic(plain, physical);
    q->RawToMass(raw, workingMasses[i]);

    RecalibrationControl control;
    control.Set_DeltaM(100.0, 300.0);
    control.Set_InitialMassErrorPPM(initialMassErrorPpm_);
    control.Set_NumberOfIterations(1, 30.0);
    control.Set_ReferenceMasses(referenceMasses);
    control.Set_ErrorMode(RecalibrationControl::ERROR_MODE_CHECK);
    std::vector<double> masses = workingMasses[i];
    // Any result but 1 ends the whole run, not only this spot.
    if (control.Recalibrate(masses, q) != 1) QARN_THROW(std::runtime_error("HPC simple recalibration failed"));
    // Converted again from raw, because the masses from before the recalibration no longer match
    // q. Both go into the search together and must describe the same model.
    q->RawToMass(raw, workingMasses[i]);
    working[i] = q;
  }

  // Four quadratic-term searches, each followed by polynomial passes until the polynomial settles.
  std::vector<double> current = hpcCoefficients_;
  double c2 = 0.0, c0 = 0.0;
  std::vector<double> spotC1;
  for (int search = 0; search < 4; ++search) {
    int found = 0;
    if (FindC2Value(workingMasses, spotIntensities, working, referenceMasses, c2, c0, found, current) == -1) {
      QARN_THROW(std::runtime_error("HPC simple recalibration failed"));
    }
    protocol_ << "c2Value = " << c2 << "   c0Value=" << c0 << '\n';
    for (int pass = 0;; ++pass) {
      std::vector<double> next;
      if (GeneratePolynomial(workingMasses, spotIntensities, working, referenceMasses, c2, current, next, spotRms, spotCounts,
                             spotC1) == -1) {
        QARN_THROW(std::runtime_error("HPC simple recalibration failed"));
      }
      // Needs both vectors, so it comes before next is moved into current.
      double const polyDiff = polynomialChange(*this, current, next);
      protocol_ << pass << "   polyDiff=" << polyDiff << '\n';
      current = std::move(next);
      // Passes 0 and 1 are always followed by another, so each search makes at least three; from
      // then on a change above 0.1 ppm continues, up to ten passes. A NaN change fails the
      // comparison and stops at the third.
      bool const again = pass + 1 <= 2 || (polyDiff > 0.1 && pass + 1 < 10);
      if (!again) break;
    }
  }
  // One more pass with the last quadratic term and the settled polynomial yields the stored result
  // and the spot errors judged below.
  std::vector<double> final;
  if (GeneratePolynomial(workingMasses, spotIntensities, working, referenceMasses, c2, current, final, spotRms, spotCounts,
                         spotC1) == -1) {
    QARN_THROW(std::runtime_error("HPC simple recalibration failed"));
  }

  c2Value_ = c2;
  c0Value_ = c0;
  // Stored ahead of the quality checks, so after a rejection there Get_HPCPolynomial still returns
  // this polynomial, while hpcData_ remains empty.
  hpcCoefficients_ = final;
  writeResultProtocol(c2, c0, verbose);

  // Spot errors of the final pass.
  double largest = 0.0, smallest = 1e10, sum = 0.0;
  std::uint32_t counted = 0;
  for (std::size_t i = 0; i < spotRms.size() && i < spotCounts.size(); ++i) {
    double const x = spotRms[i];
    // The extremes take in each spot with a signal, the mean only spots with enough of them.
    // Counts 3, 8 and 10 with errors 50, 10 and 20 give a maximum of 50, a minimum of 10, and a
    // mean of 15 over two spots.
    if (spotCounts[i] > 0) {
      if (x > largest) largest = x;
      if (x < smallest) smallest = x;
    }
    if (spotCounts[i] >= minSignalsPerSpot_) {
      sum += x;
      ++counted;
    }
  }
  double const mean = counted > 0 ? sum / counted : 0.0;
  protocol_ << "Error  mean=" << mean << "  min=" << smallest << "  max=" << largest << "  num=" << counted << '\n';
  // With the run's settings of 1 spot and 7 signals, this rejects data in which no spot reached 7.
  if (counted < minSpots_) {
    protocol_ << "Not enough spots: " << counted << " (" << minSpots_ << " required)" << '\n';
    QARN_THROW(std::runtime_error("not enough spots"));
  }
  // Set before the limit is tested, so the errors can still be read after a run rejected for a
  // large mean.
  meanSpotError_ = mean;
  minSpotError_ = smallest;
  maxSpotError_ = largest;
  // A NaN mean (masses that are not numbers) is rejected too.
  if (!(mean <= maxMeanSpotError_)) {
    protocol_ << "RMS too large: " << mean << " (" << maxMeanSpotError_ << " required)" << '\n';
    QARN_THROW(std::runtime_error("HPC meanSpotError too large"));
  }

  // Reached only on success; failures are reported by exception and leave message untouched here.
  message.clear();
  // The first two entries are the mass limits and go in separately, so the coefficients start at
  // index 2.
  hpcData_ = HPCData(std::vector<double>(hpcCoefficients_.begin() + 2, hpcCoefficients_.end()), c2Value_, c0Value_,
                     hpcCoefficients_[0], hpcCoefficients_[1], true);
}

void HPCPolynomial::writeResultProtocol(double c2, double c0, bool verbose) {
  std::vector<double> const& v = hpcCoefficients_;
  if (verbose) {
    // 18 digits are more than the 17 a double needs, so the printed coefficients can be read back
    // without loss.
    detailProtocol_.precision(18);
    detailProtocol_ << "c2Value " << c2 << '\n' << "c0Value " << c0 << '\n' << "order " << order_ << '\n';
  }
  protocol_ << "########## Start Values ####################" << '\n' << "  mass      value (ppm)" << '\n';
  double const minMass = v[0];
  double const maxMass = v[1];
  auto row = [&](double m) {
    writeInteger(protocol_, m, 6);
    protocol_ << ' ';
    // The ppm value is cut towards zero: 12.9 prints as 12 and -3.7 as -3.
    writeInteger(protocol_, std::trunc(EvalPolynom(m, v) / m * 1e6), 10);
    protocol_ << '\n';
  };
  // The table runs from just above the minimum over the multiples of 10 inside the range to the
  // whole part of the maximum: 805.3 to 3215.8 gives 806, 810, 820 up to 3210, then 3215.
  row(std::trunc(minMass + 1.0));
  for (int m = 0; m <= 9990; m += 10) {
    if (minMass < m && m < maxMass) row(m);
  }
  row(std::trunc(maxMass));
  protocol_ << "########## End Values ####################" << '\n'
            << "##########  Start of polynom data  ####################" << '\n';
  if (verbose) {
    detailProtocol_ << "minMass " << v[0] << '\n' << "maxMass " << v[1] << '\n';
    // The offset of 2 skips the mass limits, so the first coefficient is printed as c0.
    for (std::size_t k = 2; k < v.size(); ++k) detailProtocol_ << "c" << k - 2 << " " << v[k] << '\n';
  }
  // The details are collected in their own stream, so its precision does not affect the tables,
  // and are inserted here between the start and end marks.
  protocol_ << detailProtocol_.str();
  protocol_ << "##########   End of polynom data   ####################" << '\n'
            << "#######################################################" << '\n';
}

}  // namespace qarn::calibration
