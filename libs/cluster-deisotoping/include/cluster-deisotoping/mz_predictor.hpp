#pragma once

#include <datastructures/closed_interval.hpp>

#include <cstdint>

namespace qarn::algorithm::cluster_deisotoping {

/// Says where the isotopes of a candidate feature are to be searched, from the seed peak of the
/// m/z and charge it was made for.
class MzPredictor {
public:
  /// The closed m/z interval in which isotope k is searched: k = 0 the seed, k > 0 above it,
  /// k < 0 below it. `mz` is the m/z of the last isotope found on the way from the seed (the
  /// seed's m/z at first); a predictor may measure from it or ignore it. Callers keep |k| below
  /// `numIsotopes()`.
  virtual ClosedInterval<double> predict(double mz, std::int32_t k) const = 0;
  /// The m/z the predictor was made for.
  virtual double seedMz() const = 0;
  /// How many isotope positions the predictor can place, the seed included.
  virtual std::int32_t numIsotopes() const = 0;

  virtual ~MzPredictor();
};

}  // namespace qarn::algorithm::cluster_deisotoping
