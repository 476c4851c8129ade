#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qarn::calibration {

/// The result of the last successful HPC generation: the correction polynomial (mass error in Da as a
/// polynomial in the mass, constant term first), the two TOF constants found with it, and the mass
/// range on which the correction applies. A plain value record; copies are deep.
struct HPCData {
  /// Number of coefficients - 1; 0 without coefficients.
  std::uint32_t Order = 0;
  std::vector<double> vCoeff;
  double c2 = 0.0;
  double c0 = 0.0;
  double minMass = 0.0;
  double maxMass = 0.0;
  /// Whether the correction is to be applied.
  bool bUse = false;

  HPCData() = default;
  /// Copies the coefficients and the numbers. Without coefficients Order is 0 and bUse false
  /// whatever `use` says; otherwise Order is the count - 1 and bUse is `use`.
  HPCData(std::vector<double> const& coefficients, double c2, double c0, double minMass, double maxMass, bool use);

  /// A newly allocated deep copy.
  std::unique_ptr<HPCData> Copy() const;
  /// Stores the flag; true is stored as false when minMass > maxMass or there are no coefficients.
  void SetHPCUse(bool use);
  /// True when bUse is false; otherwise false when minMass > maxMass, else whether there is a
  /// coefficient.
  bool CheckCalibData() const;
  /// Copies every field into the references, in field order.
  void Get_Data(std::uint32_t& order, std::vector<double>& coefficients, double& c2Out, double& c0Out, double& minMassOut,
                double& maxMassOut, bool& use) const;

  /// Every field equal, the doubles exactly (a NaN anywhere makes the records unequal).
  bool operator==(HPCData const& other) const;
  bool operator!=(HPCData const& other) const { return !(*this == other); }
};

}  // namespace qarn::calibration
