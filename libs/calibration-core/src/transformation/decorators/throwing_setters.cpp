/*
 * Rejects every attempt to change a transformator by throwing std::logic_error from each mutating
 * operation.
 */
#include <calibration-core/transformation/decorators/throwing_setters.hpp>

#include <boost/throw_exception.hpp>

#include <stdexcept>

namespace qarn::calibration::Transformation {

namespace {

[[noreturn]] void throwNotMutable() {
  // One message object, thrown as a copy by all five operations.
  static std::logic_error const notMutable("This transformator is not mutable.");
  BOOST_THROW_EXCEPTION(notMutable);
}

}  // namespace

// The parameters are unnamed because no value is looked at: even setting the value already in
// place throws. State is never touched, so a caught exception leaves the object as it was.
void ThrowingSetters::SetMeasurementModeInfo(boost::shared_ptr<IMeasurementModeInfo> const&) { throwNotMutable(); }
void ThrowingSetters::SetCalibMode(int const&) { throwNotMutable(); }
void ThrowingSetters::SetIndexOffset(double) { throwNotMutable(); }
void ThrowingSetters::AssimilateIndexOffset() { throwNotMutable(); }
void ThrowingSetters::AdaptRawIndexTransform(double, double) { throwNotMutable(); }

}  // namespace qarn::calibration::Transformation
