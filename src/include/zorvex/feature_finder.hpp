#pragma once

namespace qarn::zvx {

/// Selects the LC-MS (retention time x m/z) variant of the feature-finder templates.
struct FeatureFinder3d {};
/// Selects the ion-mobility (retention time x mobility x m/z) variant of the feature-finder
/// templates.
struct FeatureFinder4d {};

}  // namespace qarn::zvx
