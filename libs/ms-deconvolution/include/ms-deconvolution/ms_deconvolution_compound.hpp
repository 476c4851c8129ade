#pragma once

#include <ms-deconvolution/ms_deconvolution_component.hpp>

#include <cstddef>
#include <limits>
#include <vector>

namespace qarn::algorithm {

/// One neutral molecule seen at one or more charge states. The first component is the lead
/// component, through which consumers read the compound's main peak and charge.
///
/// Every component held here names this compound as its holder, whatever happens to the
/// compound: copying, moving and assigning point the components of the target at the target,
/// so a compound inside a growing vector never leaves stale back references behind.
class MsDeconvolutionCompound {
public:
  MsDeconvolutionCompound() = default;
  explicit MsDeconvolutionCompound(std::vector<MsDeconvolutionComponent> components);
  MsDeconvolutionCompound(MsDeconvolutionCompound const& other);
  MsDeconvolutionCompound(MsDeconvolutionCompound&& other) noexcept;
  MsDeconvolutionCompound& operator=(MsDeconvolutionCompound const& other);
  MsDeconvolutionCompound& operator=(MsDeconvolutionCompound&& other) noexcept;
  ~MsDeconvolutionCompound() = default;

  /// Neutral mass M of the compound (from `averageNeutralMainMass`); NaN until computed.
  double neutralMass = std::numeric_limits<double>::quiet_NaN();
  /// Root mean square mass error of the peaks (the score while charges are compared); NaN until set.
  double rmse = std::numeric_limits<double>::quiet_NaN();

  /// The charge states, lead component first.
  std::vector<MsDeconvolutionComponent> const& getComponents() const { return components_; }
  /// Component `i`, for changing its statistics, flags or main peak; std::out_of_range past the end.
  MsDeconvolutionComponent& getComponent(std::size_t i);
  MsDeconvolutionComponent const& getComponent(std::size_t i) const;
  /// Appends a component, which from then on names this compound.
  void addComponent(MsDeconvolutionComponent component);
  /// Total number of peaks over all components.
  std::size_t numberOfPeaks() const;

  /// Intensity-weighted mean neutral mass, every peak moved by whole isotope spacings onto the
  /// isotope of the lead component's first peak; NaN without peaks. A component without charge
  /// is an error (std::invalid_argument).
  double averageNeutralMainMass(double adductMass) const;

  /// Writes `NeutralMass` and `PredictedMz` of every peak of every component that has a main
  /// peak into the shared peak table; components without main peak are logged and skipped. A
  /// component without charge is an error (std::invalid_argument).
  void calculatePredictedPeakMzs(double adductMass, double neutralMass);

  /// True for the same object, or for equally many components with, position by position,
  /// the same component object or the same peaks (table and row) in the same order. Charges,
  /// masses, main peaks and statistics are not compared.
  friend bool operator==(MsDeconvolutionCompound const& a, MsDeconvolutionCompound const& b);

private:
  void pointComponentsHere();

  std::vector<MsDeconvolutionComponent> components_;
};

}  // namespace qarn::algorithm
