#pragma once

#include <span>

namespace qarn::algorithm::cluster_deisotoping {

/// Squared Euclidean distance of two intensity profiles, the shorter one padded with zeros,
/// accumulated in single precision: for two unit-norm profiles 2 - 2 cos(angle between them).
/// The longer profile is passed first; the result is the same when they come the other way.
/// Allocates nothing.
float _squaredPatternDistance(std::span<float const> longer, std::span<float const> shorter);

/// True when some interior value dips below both of its neighbours (below the smaller one) by
/// more than `delta` times the largest value, as the alternating patterns of chlorine or bromine
/// do. Empty ranges and ranges of one or two values are never halogen-like. Allocates nothing.
bool isHalogenLike(std::span<double const> values, double delta);

}  // namespace qarn::algorithm::cluster_deisotoping
