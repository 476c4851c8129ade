/*
 * Walks a transformation from its outermost decorator to its innermost model and throws
 * std::runtime_error at the first constant it cannot accept, naming the stored form and the field.
 * On the way it settles on one index range: the first usable index bounds it meets or, failing
 * those, the point count of a Fourier-transform axis. Constants are tested before the range, so a
 * bad coefficient is reported by name and not through the m/z values it spoils. The range is then
 * sampled through the whole transformation, decorators included. Nothing is modified; a normal
 * return means that the tests passed.
 */
#include "serialization/read_calibration_check.hpp"

#include <calibration-core/interfaces/constants/functional_computation_cubic.hpp>
#include <calibration-core/interfaces/constants/functional_computation_shift.hpp>
#include <calibration-core/interfaces/constants/functional_ftms.hpp>
#include <calibration-core/interfaces/constants/functional_halvery.hpp>
#include <calibration-core/interfaces/constants/functional_linear.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/interfaces/constants/physical_ftms.hpp>
#include <calibration-core/interfaces/constants/physical_halvery.hpp>
#include <calibration-core/interfaces/constants/physical_linear.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_index_bounds_checker.hpp>
#include <calibration-core/utilities/remembered_cast.hpp>

#include <qarn/diag/throw.hpp>

#include <cmath>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qarn::calibration::detail {

namespace {

/// Points at which an index range is checked.
constexpr int kRangeSamples = 17;

// Carries only the name of the form for its messages. Each test either returns without effect or
// throws, so the order of the calls decides which of several bad fields is reported.
class Checker {
 public:
  // The pointer is kept, not the characters, so the string must outlive the checker. A string
  // literal does.
  explicit Checker(char const* form) : form_(form) {}

  void finite(char const* field, double value) const {
    // Refuses NaN as well as both infinities.
    if (std::isfinite(value)) return;
    std::ostringstream text;
    text << form_ << ": the stored calibration's " << field << " is not a finite number (" << value << ")";
    QARN_THROW(std::runtime_error(text.str()));
  }

  // An empty vector passes. The message names the list and the value, not the position of the
  // value in it.
  void finite(char const* field, std::vector<double> const& values) const {
    for (double const v : values) finite(field, v);
  }

  /// A time-of-flight field that must be positive: the time base, and c1, whose A1 = 1e12 / c1
  /// divides the squared flight time and must be finite too. Zero, tiny and negative values map
  /// every index to one m/z, to descending m/z or to no real m/z at all; the stored field is named
  /// here, before any of those consequences.
  void positive(char const* field, double value, char const* need) const {
    // Tested first so that NaN and infinity get the plain "not a finite number" message.
    finite(field, value);
    // A non-null need selects the stricter test on the quotient as well as supplying message text.
    // For example, c1 = 1e-300 is positive, but 1e12 / 1e-300 = 1e312 exceeds the range of a
    // double and becomes infinite, so it is refused; c1 = 1e-290 gives 1e302 and passes.
    if (value > 0.0 && std::isfinite(need == nullptr ? value : 1e12 / value)) return;
    std::ostringstream text;
    text << form_ << ": the stored calibration's " << field << " is " << value << " (a time-of-flight "
         << field << " must be positive" << (need == nullptr ? "" : need) << ")";
    QARN_THROW(std::runtime_error(text.str()));
  }

  void tofC1(double c1) const { positive("c1", c1, ", with A1 = 1e12 / c1 a finite number"); }

  // The casts are independent tests and not an else-if chain, because one record can offer several
  // of these interfaces, for example its named coefficients and its computation coefficients. A
  // cast that yields null skips its block, so a new kind of record needs a block of its own here
  // to have its particular fields tested.
  void constants(ICalibrationTransformator const& t) const {
    // This local pointer keeps the record alive while the raw pointers from the casts below are in
    // use.
    auto const functional = t.GetFunctionalConstants();
    // The time-of-flight, ion-trap and linear records by the names of their coefficients.
    if (auto const* tof1 = rememberedCast<ICalibrationConstantsFunctionalTOF1 const*>(functional.get())) {
      finite("c0", tof1->GetC0());
      tofC1(tof1->GetC1());
      finite("c2", tof1->GetC2());
    }
    if (auto const* tof2 = rememberedCast<ICalibrationConstantsFunctionalTOF2 const*>(functional.get())) {
      finite("c0", tof2->GetC0());
      tofC1(tof2->GetC1());
      finite("c2", tof2->GetC2());
      finite("c3", tof2->GetC3());
    }
    if (auto const* trap = rememberedCast<ICalibrationConstantsFunctionalHalvery const*>(functional.get())) {
      finite("c0", trap->GetC0());
      finite("c1", trap->GetC1());
      finite("c2", trap->GetC2());
    }
    if (auto const* line = rememberedCast<ICalibrationConstantsFunctionalLinear const*>(functional.get())) {
      finite("c0", line->GetC0());
      finite("c1", line->GetC1());
    }
    if (auto const* f = rememberedCast<ICalibrationConstantsFunctionalFTMS04 const*>(functional.get())) {
      finite("beta", f->GetBeta());
      finite("frequency high", f->GetFrequencyHigh());
    }
    if (auto const* f = rememberedCast<ICalibrationConstantsFunctionalFTMS1356 const*>(functional.get())) {
      finite("alpha", f->GetAlpha());
      finite("beta", f->GetBeta());
      finite("frequency high", f->GetFrequencyHigh());
    }
    if (auto const* tc = rememberedCast<ICalibrationConstantsFunctionalTemperatureCompensation const*>(functional.get())) {
      finite("temperatures", tc->GetTemperatures());
      finite("temperature correction factors", tc->GetCorrectionFactors());
    }
    // Then every record by its computation coefficients.
    if (auto const* line = rememberedCast<ICalibrationConstantsFunctionalComputationLinear const*>(functional.get())) {
      // The named coefficients were tested above, so a damaged c0 is reported as c0 and not as the
      // A0 of the same record.
      finite("A0", line->GetA0());
      finite("A1", line->GetA1());
    }
    // A2, A3 and dm each sit behind an interface of their own, so each is tested only where the
    // record offers it.
    if (auto const* q = rememberedCast<ICalibrationConstantsFunctionalComputationQuadratic const*>(functional.get()))
      finite("A2", q->GetA2());
    if (auto const* c = rememberedCast<ICalibrationConstantsFunctionalComputationCubic const*>(functional.get()))
      finite("A3", c->GetA3());
    if (auto const* s = rememberedCast<ICalibrationConstantsFunctionalComputationShift const*>(functional.get()))
      finite("dm", s->GetDM());
    auto const physical = t.GetPhysicalConstants();
    if (auto const* p = rememberedCast<ICalibrationConstantsPhysicalTOF const*>(physical.get())) {
      finite("time delay", p->GetTimeDelay());
      // With a null need the value itself only has to be finite and greater than zero.
      positive("time base", p->GetTimeBase(), nullptr);
    }
    if (auto const* p = rememberedCast<ICalibrationConstantsPhysicalFTMS const*>(physical.get())) {
      finite("frequency low", p->GetFrequencyLow());
      finite("frequency width", p->GetFrequencyWidth());
    }
    if (auto const* p = rememberedCast<ICalibrationConstantsPhysicalHalvery const*>(physical.get())) {
      finite("begin raw mass", p->GetBeginRawMass());
      finite("measurements per raw mass", p->GetMeasurementsPerRawMass());
    }
    if (auto const* p = rememberedCast<ICalibrationConstantsPhysicalLinear const*>(physical.get())) {
      // The prefix tells these two apart in messages from the functional A0 and A1.
      finite("physical A0", p->GetA0());
      finite("physical A1", p->GetA1());
    }
  }

  /// Samples of [first, last] give finite m/z.
  void mapsRange(ICalibrationTransformator const& t, double first, double last) const {
    for (int k = 0; k < kRangeSamples; ++k) {
      // The multiplication by a double comes before the division, so no integer division cuts off
      // the fraction. With 17 samples there are 16 steps and both ends are included: [0, 1600] is
      // tested at 0, 100, 200 and so on up to 1600.
      double const index = first + (last - first) * k / (kRangeSamples - 1);
      double const mz = t.DIndexToMass(index);
      if (std::isfinite(mz)) continue;
      std::ostringstream text;
      text << form_ << ": the stored calibration does not map its index range [" << first << ", " << last
           << "] to finite m/z (index " << index << " gives " << mz << ")";
      QARN_THROW(std::runtime_error(text.str()));
    }
  }

 private:
  char const* form_;
};

/// The index range of a Fourier-transform axis, when the transformation has one.
std::optional<std::pair<double, double>> ftmsRange(ICalibrationTransformator const& t) {
  auto const physical = t.GetPhysicalConstants();
  auto const* p = rememberedCast<ICalibrationConstantsPhysicalFTMS const*>(physical.get());
  // Fewer than two points span no range. With 1024 points the range is [0, 1023], as indexes count
  // from zero.
  if (p == nullptr || p->GetSize() < 2) return std::nullopt;
  return std::pair<double, double>{0.0, static_cast<double>(p->GetSize() - 1)};
}

}  // namespace

void checkReadCalibration(ICalibrationTransformator const& transformation, char const* form) {
  Checker const check(form);
  // The index bounds of a stored form, or the points of a Fourier-transform axis, must read as
  // finite m/z. That they ascend is not required: fragment models and axes that run past the
  // frequencies of their model turn within ranges that are stored and read today.
  std::optional<std::pair<double, double>> range;
  // Borrowed pointer that moves inward one decorator at a time; the caller's transformation must
  // stay alive throughout.
  ICalibrationTransformator const* current = &transformation;
  while (current != nullptr) {
    if (auto const* bounds = rememberedCast<ICalibrationTransformatorIndexBoundsChecker const*>(current)) {
      // The outermost usable bounds win. Equal or reversed bounds, such as 0 and 0, are passed
      // over, which leaves the choice to an inner checker or to the Fourier-transform axis.
      if (!range && bounds->GetUpperIndexBound() > bounds->GetLowerIndexBound())
        range = std::pair<double, double>{bounds->GetLowerIndexBound(), bounds->GetUpperIndexBound()};
    }
    if (auto const* hpc = rememberedCast<ICalibrationTransformatorHPC const*>(current)) {
      // An HPC decorator may hold no polynomial, in which case there is nothing to test.
      if (auto const polynomial = hpc->GetHPCPolynomial()) {
        check.finite("HPC coefficients", polynomial->GetPolynomialCoefficients());
        check.finite("HPC c0", polynomial->GetC0());
        check.finite("HPC c2", polynomial->GetC2());
        check.finite("HPC lowest mass", polynomial->GetGlobalMinMass());
        check.finite("HPC highest mass", polynomial->GetGlobalMaxMass());
      }
    }
    // Runs for every layer, decorators as well as the model inside them.
    check.constants(*current);
    auto const* decorator = rememberedCast<ICalibrationTransformatorDecorator const*>(current);
    if (decorator == nullptr) {
      // Only the innermost model is asked for its axis, and only if no decorator supplied bounds.
      if (!range) range = ftmsRange(*current);
      break;
    }
    current = &decorator->GetInternalTransformator();
  }
  // Uses the outermost transformation and not the innermost one reached by the loop, so the m/z
  // values tested are those a user of the result gets. Without a range, only the constants are
  // tested.
  if (range) check.mapsRange(transformation, range->first, range->second);
}

}  // namespace qarn::calibration::detail
