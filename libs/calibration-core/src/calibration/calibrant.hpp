#pragma once

#include <cstdint>

namespace qarn::calibration::Calibration {

/// One reference mass of a recalibration and its assignment to a measured peak. A plain value.
class Calibrant {
public:
  enum ENUM_CALIB_STATUS : std::int32_t {
    /// No peak within the window.
    CALIB_STATUS_UNASSIGNED = 0,
    /// A peak was found.
    CALIB_STATUS_ASSIGNED = 1,
    /// Used by an accepted fit.
    CALIB_STATUS_ACTIVE = 2,
  };

  Calibrant() = default;
  Calibrant(double mass, double probability) : mass_(mass), probability_(probability) {}

  void Set_Mass(double mass) { mass_ = mass; }
  double Get_Mass() const { return mass_; }
  void Set_Data(double mass, double probability) {
    mass_ = mass;
    probability_ = probability;
  }
  void Set_Status(ENUM_CALIB_STATUS status) { status_ = status; }
  ENUM_CALIB_STATUS Get_Status() const { return status_; }
  void Set_Probability(double probability) { probability_ = probability; }
  /// Writes the probability to `probability`; always true.
  bool Get_Probability(double& probability) const {
    probability = probability_;
    return true;
  }
  /// The position of the assigned peak in the ascending order of the peaks it was matched against;
  /// -1 when unassigned.
  void Set_RefIndex(std::int32_t index) { refIndex_ = index; }
  std::int32_t Get_RefIndex() const { return refIndex_; }
  void Set_ErrorInPPM(double const& errorPpm) { errorPpm_ = errorPpm; }
  /// Status assigned or active.
  bool IsAssigned() const { return status_ == CALIB_STATUS_ASSIGNED || status_ == CALIB_STATUS_ACTIVE; }
  /// The absolute ppm distance to the assigned peak when assigned (true); otherwise false with
  /// `errorPpm` unchanged.
  bool Get_ErrorInPPM(double& errorPpm) const {
    if (!IsAssigned()) return false;
    errorPpm = errorPpm_;
    return true;
  }

private:
  double mass_ = 0.0;
  double probability_ = 1.0;
  ENUM_CALIB_STATUS status_ = CALIB_STATUS_UNASSIGNED;
  double errorPpm_ = 0.0;
  std::int32_t refIndex_ = -1;
};

/// The ordering of calibrant lists: a's mass below b's.
inline bool sort_calibrants_by_mass(Calibrant const& a, Calibrant const& b) { return a.Get_Mass() < b.Get_Mass(); }

}  // namespace qarn::calibration::Calibration
