#pragma once

#include <boost/shared_ptr.hpp>

namespace qarn::calibration {
/// The m/z calibration transformation interface; tables only hold it through shared pointers.
class ICalibrationTransformator;
}  // namespace qarn::calibration

namespace qarn::algorithm {
/// Cell type of the `tags::Trafo` column: copies share the transformation object.
using TrafoPtr = boost::shared_ptr<qarn::calibration::ICalibrationTransformator>;
}  // namespace qarn::algorithm
