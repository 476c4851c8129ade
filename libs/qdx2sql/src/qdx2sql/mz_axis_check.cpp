/*
 * Judges whether a transformation gives a spectrum a usable m/z axis by converting just the
 * indices 0 and 1. When the result is unusable, the text returned also names stored constants as
 * the likely cause, found by looking through any decorators to the model inside. An empty text
 * means usable, so callers test for that and otherwise build their error sentence around it.
 */
#include "qdx2sql/mz_axis_check.hpp"

#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_decorator.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qarn::io::qdx2sql {

namespace {

using qarn::calibration::ICalibrationTransformator;

/// Magnitude above which a time-of-flight field is taken for the cause of an unusable m/z axis.
constexpr double kLargestPlausibleField = 1.0e12;

/// The time-of-flight fields of the innermost model beneath any decorators, by their stored names.
std::vector<std::pair<const char*, double>> tofFields(const ICalibrationTransformator& trafo) {
  const ICalibrationTransformator* model = &trafo;
  // Each round steps one decorator inward; the loop ends at the first object that is none. A model
  // whose constants are of no type asked for below gives an empty list, and the message then names
  // no field.
  while (const auto* decorator = dynamic_cast<const qarn::calibration::ICalibrationTransformatorDecorator*>(model))
    model = &decorator->GetInternalTransformator();
  std::vector<std::pair<const char*, double>> fields;
  const auto physical = model->GetPhysicalConstants();
  if (const auto* p = dynamic_cast<const qarn::calibration::ICalibrationConstantsPhysicalTOF*>(physical.get())) {
    fields.emplace_back("time delay", p->GetTimeDelay());
    fields.emplace_back("time base", p->GetTimeBase());
  }
  const auto functional = model->GetFunctionalConstants();
  if (const auto* f = dynamic_cast<const qarn::calibration::ICalibrationConstantsFunctionalTOF2*>(functional.get())) {
    fields.emplace_back("c0", f->GetC0());
    fields.emplace_back("c1", f->GetC1());
    fields.emplace_back("c2", f->GetC2());
    fields.emplace_back("c3", f->GetC3());
    fields.emplace_back("dm", f->GetDM());
  } else if (const auto* g = dynamic_cast<const qarn::calibration::ICalibrationConstantsFunctionalTOF1*>(functional.get())) {
    fields.emplace_back("c0", g->GetC0());
    fields.emplace_back("c1", g->GetC1());
    fields.emplace_back("c2", g->GetC2());
  }
  return fields;
}

/// " (field c1 = 1e+300)", the fields of implausible magnitude or else all; empty without any.
std::string causes(const ICalibrationTransformator& trafo) {
  const auto fields = tofFields(trafo);
  std::string named;
  std::size_t count = 0;
  // The first round takes only magnitudes above 1e12, the second takes all fields and runs only if
  // the first found none. With c0 = 300 and c1 = 1e300 only c1 is named; with c1 = 2000 both are.
  // A NaN fails the comparison and so appears only in the second round.
  for (bool strict : {true, false}) {
    for (const auto& [name, value] : fields) {
      if (strict && !(std::fabs(value) > kLargestPlausibleField)) continue;
      named += std::string(named.empty() ? "" : ", ") + name + " = " + shortNumber(value);
      ++count;
    }
    if (count > 0) break;
  }
  if (count == 0) return {};
  return std::string(" (field") + (count > 1 ? "s " : " ") + named + ")";
}

}  // namespace

std::string shortNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string mzAxisProblem(const ICalibrationTransformator* trafo) {
  if (trafo == nullptr) return "makes no m/z transformation";
  double first = 0.0;
  double second = 0.0;
  try {
    // Only a std::logic_error becomes a description; other exceptions reach the caller.
    first = trafo->DIndexToMass(0.0);
    second = trafo->DIndexToMass(1.0);
  } catch (const std::logic_error& e) {
    // Constants without a real solution (a negative time-of-flight c1, say).
    return std::string("gives the indices 0 and 1 no m/z: ") + e.what() + causes(*trafo);
  }
  // Finiteness is tested first, as a NaN would make the comparisons meaningless. The pair 94.48
  // and 94.47 passes although it descends; 2e5 and 2.1e5 fails, since even the smaller exceeds
  // 1e5.
  if (std::isfinite(first) && std::isfinite(second) && first != second && std::min(first, second) <= kHighestUsableMz)
    return {};
  return "maps the indices 0 and 1 to the m/z " + shortNumber(first) + " and " + shortNumber(second) +
         causes(*trafo) + "; a usable calibration maps them to finite, distinct m/z, the first of them at most " +
         shortNumber(kHighestUsableMz);
}

}  // namespace qarn::io::qdx2sql
