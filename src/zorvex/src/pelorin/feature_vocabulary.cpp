/*
 * Supplies the fixed vocabulary of feature, intensity and fragmentation types, each value wrapping
 * a wide-string name. Every accessor returns a reference to one constant object, so repeated calls
 * yield the same instance. The spelling is not uniform: feature types start with a capital, as in
 * "ChargeState", intensity types with a small letter, as in "maxIntensity", and code that compares
 * the texts has to match that.
 */
#include <pelorin/feature_vocabulary.hpp>

namespace qarn::pelorin::processing::medivar::common::features {

// Function-local constants: made once, on first use, under the language's thread-safe rule.

FeatureType const& FeatureType::chargeStateType() {
  static FeatureType const type(L"ChargeState");
  return type;
}

FeatureType const& FeatureType::averageRTPeakType() {
  static FeatureType const type(L"AverageRTPeak");
  return type;
}

FeatureType const& FeatureType::basicPeakType() {
  static FeatureType const type(L"BasicPeak");
  return type;
}

IntensityType const& IntensityType::maxIntensityType() {
  static IntensityType const type(L"maxIntensity");
  return type;
}

IntensityType const& IntensityType::heightIntensityType() {
  static IntensityType const type(L"heightIntensity");
  return type;
}

IntensityType const& IntensityType::sumIntensityType() {
  static IntensityType const type(L"sumIntensity");
  return type;
}

FragmentationType const& FragmentationType::cidType() {
  static FragmentationType const type(L"CID");
  return type;
}

FragmentationType const& FragmentationType::etdType() {
  static FragmentationType const type(L"ETD");
  return type;
}

}  // namespace qarn::pelorin::processing::medivar::common::features
