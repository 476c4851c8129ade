#pragma once

#include <qarn/io/property_value.hpp>

#include <optional>
#include <set>
#include <string>
#include <unordered_map>

class CppSQLite3Statement;

namespace qarn::algorithm {

/// Acquisition variables of a Fourier-transform acquisition that decide its peak width.
struct FtmsVariables {
  /// "DM": 1 = broadband detection; other values are narrowband.
  std::optional<int> detectionMethod;
  /// "MW_low": lower mass limit.
  double lowerMass = 0.0;
  /// "TD": size of the acquired data.
  int dataAcquisitionSize = 0;
  /// "QPD_Enabled", 0 unless given.
  int qpdEnabled = 0;
  /// "AMP_STATUS".
  std::optional<int> ampStatus;
  /// "AMP_Apply_QPE".
  std::optional<int> ampApplyQpe;
  /// "PH_mod".
  std::optional<int> phaseMode;

  /// Fills the members from variable values by permanent name. "MW_low" (double) and "TD" (int)
  /// are required: a missing one throws std::out_of_range, a value of another type
  /// std::bad_variant_access. The others (int) are taken when present.
  void setVariableValues(std::unordered_map<std::string, qarn::io::PropertyValue> const& values);

  /// The seven permanent names, built once on first use.
  static std::set<std::string> const& getPermanentNames();

  /// The names in single quotes joined by commas, for messages. SQL uses the placeholders and
  /// binding below instead of pasting this text.
  static std::string getListOfPermanentNamesAsString();

  /// "?,?,...": one placeholder per permanent name, for an SQL IN clause.
  static std::string getPermanentNamesPlaceholders();

  /// Binds the permanent names, in the order of getPermanentNames, to the parameters
  /// firstIndex, firstIndex + 1, ... of `statement`; returns the index after the last.
  static int bindPermanentNames(CppSQLite3Statement& statement, int firstIndex = 1);
};

}  // namespace qarn::algorithm
