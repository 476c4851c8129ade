#pragma once

#include <cluster-deisotoping/isotp_pattern.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

class MzPredictor;

/// Where the searches obtain expected isotope patterns and isotope m/z predictions. Each search
/// works on its own clone for a whole run; `getPattern` and `getPredictor` may complete the
/// source's own caches.
class PatternSource {
public:
  /// The expected pattern of a feature at `mz` and `charge`, converted to that charge's m/z
  /// scale. `intensities` (may be null) are the measured intensities of the candidate's isotope
  /// positions in mass order; a source holding several candidate patterns returns the one
  /// nearest to them. `additionalElements` asks for the patterns with additional elements. The
  /// empty pattern means that none is available.
  virtual IsotpPattern getPattern(double mz, std::int32_t charge, std::vector<float> const* intensities,
                                  bool additionalElements) = 0;
  /// `getPattern` into `out`, whose buffers a source may reuse: a search that asks for many
  /// patterns keeps one and allocates nothing per pattern. By default a copy of `getPattern`.
  virtual void fillPattern(IsotpPattern& out, double mz, std::int32_t charge, std::vector<float> const* intensities,
                           bool additionalElements);
  /// A new predictor for a seed peak at `mz` and `charge`; `tolerance` (an m/z width) is added
  /// below and above every interval it predicts.
  virtual std::shared_ptr<MzPredictor> getPredictor(double mz, std::int32_t charge, double tolerance) = 0;
  /// True when `getPattern` with this flag chooses among several patterns by the measured
  /// intensities, which the caller then passes.
  virtual bool multiplePatterns(bool additionalElements) const = 0;
  /// True when the source can also deliver patterns with additional elements.
  virtual bool additionalElementsAvailable() const = 0;
  /// An independent copy.
  virtual std::shared_ptr<PatternSource> clone() const = 0;

  virtual ~PatternSource();
};

}  // namespace qarn::algorithm::cluster_deisotoping
