#pragma once

#include <calibration-core/interfaces/i_cloneable.hpp>

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace qarn::calibration {

/// The text and legacy binary forms of a transformation model; reached from an
/// ICalibrationTransformator by dynamic cast.
class ICalibrationSerializationTransformators : public virtual ICloneable {
public:
  /// Appends the model's legacy binary calibration block (without the leading block type).
  virtual void SerializeToBlob(std::vector<unsigned char>& blob) const = 0;
  /// The legacy block type written in front of that block.
  virtual int GetTransformatorSerializeType() const = 0;
  /// Replaces the content of `text` by the complete text form of the transformation.
  virtual void SerializeToString(std::string& text) const = 0;
  /// The versioned prefix word of the model's constants in the text form.
  virtual std::string GetTransformatorSerializePraefix() const = 0;
  /// Appends the model's own data part of the text form (prefix and constants).
  virtual void SerializeDataToString(std::string& text) const = 0;
};

using ICalibrationSerializationTransformatorsPtr = boost::shared_ptr<ICalibrationSerializationTransformators>;

}  // namespace qarn::calibration
