/*
 * Rebuilds a transformation with some or all of its constants replaced, while keeping its family
 * and its other settings. The strategy number of the given transformation fixes which kinds of
 * constants are allowed, and both records are checked against that before createTransformator
 * builds the new model. Index offset and measurement mode are then carried over, and the
 * decorators are put back around the result.
 */
#include <calibration-core/factories/transformator_factories.hpp>

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/utilities/remembered_cast.hpp>

#include "utilities/decorator_chain.hpp"

#include <boost/throw_exception.hpp>

#include <stdexcept>
#include <string>

namespace qarn::calibration {

namespace {

/// Whether a record is of the kind T (an empty record is of no kind).
template <class T, class P>
bool isA(boost::shared_ptr<P> const& p) {
  return rememberedCast<T const*>(p.get()) != nullptr;
}

// Holds one test for each half of a pair of constants, so that the strategy is looked up once and
// both records are checked later.
struct KindCheck {
  bool (*physical)(ICalibrationConstantsPhysicalPtr const&);
  bool (*functional)(ICalibrationConstantsFunctionalPtr const&);
};

/// The kinds of constants a strategy's models are built from; throws for strategies without a
/// model this factory can build.
KindCheck kindsOf(int strategy) {
  switch (strategy) {
    case 1:
    case 9:
      return {isA<ICalibrationConstantsPhysicalTOF>, isA<ICalibrationConstantsFunctionalTOF1>};
    case 2:
      return {isA<ICalibrationConstantsPhysicalHalvery>, isA<ICalibrationConstantsFunctionalHalvery>};
    case 3:
      return {isA<ICalibrationConstantsPhysicalFTMS>, isA<ICalibrationConstantsFunctionalFTMS>};
    case 4:
      return {isA<ICalibrationConstantsPhysicalLinear>, isA<ICalibrationConstantsFunctionalLinear>};
    case 12:
    case 13:
      return {isA<ICalibrationConstantsPhysicalTOF>, isA<ICalibrationConstantsFunctionalTOF2>};
    default:
      BOOST_THROW_EXCEPTION(
          std::runtime_error("createTransformatorLike: unsupported transformator strategy " + std::to_string(strategy) + "."));
  }
}

// Takes the raw pointer out of the clone and gives it to a shared pointer, so the new model does
// not depend on the lifetime of the caller's record.
template <class T>
boost::shared_ptr<T> copyOf(T const& record) {
  return boost::shared_ptr<T>(clone(record).release());
}

}  // namespace

// A null pointer means that the given transformation's own constants are kept. The class may still
// change within the family: replacing TOF1 constants by ones with c2 = 0 turns a quadratic model
// into a linear one.
std::unique_ptr<ICalibrationTransformator> createTransformatorLike(ICalibrationTransformator const& transformator,
                                                                   ICalibrationConstantsFunctional const* functional,
                                                                   ICalibrationConstantsPhysical const* physical) {
  // Comes first so that an unsupported strategy throws before any record is copied.
  KindCheck const kinds = kindsOf(transformator.GetStrategyID());

  ICalibrationConstantsPhysicalPtr const newPhysical =
      physical != nullptr ? copyOf(*physical) : transformator.GetPhysicalConstants();
  if (!kinds.physical(newPhysical)) {
    BOOST_THROW_EXCEPTION(std::invalid_argument("Physical constants don't have expected type."));
  }
  ICalibrationConstantsFunctionalPtr const newFunctional =
      functional != nullptr ? copyOf(*functional) : transformator.GetFunctionalConstants();
  // Keeps the family fixed. For strategy 1 a TOF2 record is refused here, although
  // createTransformator would accept it together with the same TOF physical constants.
  if (!kinds.functional(newFunctional)) {
    BOOST_THROW_EXCEPTION(std::invalid_argument("Functional constants don't have expected type."));
  }

  std::unique_ptr<ICalibrationTransformator> model = createTransformator(newFunctional, newPhysical);
  // Both settings go onto the bare model, before the decorators are wrapped around it.
  model->SetIndexOffset(transformator.GetIndexOffset());
  model->SetMeasurementModeInfo(transformator.GetMeasurementModeInfo());
  // The HPC correction and the index bounds belong to the acquisition, not to the constants: they
  // come along in the order the given transformation has them.
  return detail::wrapLike(std::move(model), detail::carriedDecorators(transformator));
}

// An empty shared pointer yields null from get(), so it also means that the existing constants are
// kept.
std::unique_ptr<ICalibrationTransformator> createTransformatorLike(ICalibrationTransformator const& transformator,
                                                                   ICalibrationConstantsFunctionalPtr const& functional,
                                                                   ICalibrationConstantsPhysicalPtr const& physical) {
  return createTransformatorLike(transformator, functional.get(), physical.get());
}

}  // namespace qarn::calibration
