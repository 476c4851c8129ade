#pragma once

#include <calibration-core/interfaces/i_cloneable.hpp>

#include <boost/shared_ptr.hpp>

#include <string>

namespace qarn::calibration {

/// A record that writes its part of the transformation text form.
class ICalibrationSerializationConstants : public virtual ICloneable {
public:
  /// Appends the record's numbers to `text`, each followed by one blank; nothing already in `text`
  /// changes.
  virtual void SerializeToString(std::string& text) const = 0;
};

using ICalibrationSerializationConstantsPtr = boost::shared_ptr<ICalibrationSerializationConstants>;

}  // namespace qarn::calibration
