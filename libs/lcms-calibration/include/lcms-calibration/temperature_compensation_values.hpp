#pragma once

#include <vector>

namespace qarn::algorithm {

/// The temperature information of one spectrum or of a reference: one temperature and one
/// correction factor (ppm per degree) per sensor, in the same order. Both lists empty: no
/// temperature information.
struct TemperatureCompensationValues {
  std::vector<double> temperatures;
  std::vector<double> correctionFactors;

  bool operator==(TemperatureCompensationValues const&) const = default;
};

}  // namespace qarn::algorithm
