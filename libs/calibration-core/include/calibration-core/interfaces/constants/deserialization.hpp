#pragma once

#include <calibration-core/interfaces/i_cloneable.hpp>

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>

namespace qarn::calibration {

/// What a record reader took from the front of a text.
struct ConstantsReadResult {
  /// The rest of the line for the next reader of a chained text.
  std::string rest;
  /// False when a value of the record could not be read as a number (the text ended early, a word
  /// was no number, or a number was out of range). The record then holds 0 in that field and in
  /// the fields after it, and a text reader should refuse the text.
  bool complete = false;
};

/// A record that reads its part of the transformation text form.
class ICalibrationDeserializationConstants : public virtual ICloneable {
public:
  /// Reads the record's values from the front of `text` and returns the rest of the line in which
  /// the last value ends. Reports no incomplete read; use DeserializeFromStringChecked for that.
  std::string DeserializeFromString(std::string text) { return DeserializeFromStringChecked(std::move(text)).rest; }

  /// As DeserializeFromString, and tells whether every value of the record was read.
  virtual ConstantsReadResult DeserializeFromStringChecked(std::string text) = 0;
};

using ICalibrationDeserializationConstantsPtr = boost::shared_ptr<ICalibrationDeserializationConstants>;

}  // namespace qarn::calibration
