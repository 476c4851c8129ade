#pragma once

namespace QARN {

/// Polarity of the MS spectra of an acquisition as the cache stores it in
/// AcquisitionKeys.Polarity; `IonPolarityMixed` when the spectra have more than one. Other stored
/// values are passed through unchanged.
enum IonPolarity : int {
  IonPolarityPositive = 0,
  IonPolarityNegative = 1,
  IonPolarityMixed = 2,
};

}  // namespace QARN
