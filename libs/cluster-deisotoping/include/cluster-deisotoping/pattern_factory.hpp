#pragma once

#include <cluster-deisotoping/parameters/pattern_parameters.hpp>

#include <map>
#include <memory>
#include <mutex>

namespace qarn::algorithm::cluster_deisotoping {

class PatternSource;

/// The process-wide cache of pattern sources: one source per distinct set of pattern parameters,
/// built on first request and kept until the process ends; every caller receives its own clone.
class PatternFactory {
public:
  PatternFactory() = delete;

  /// A new clone of the cached source for `parameters`, building the source first when there is
  /// none: the averagine source for peptides, glycans and oligonucleotides (and any other class
  /// but small molecules), the small-molecule source for small molecules. One lock serialises
  /// every call, the construction of a new source included. A failing construction passes its
  /// error on unchanged and caches nothing, so the next call builds anew.
  static std::shared_ptr<PatternSource> get(PatternParameters const& parameters);

  /// Orders parameter records by their fields in declaration order. The charge range compares by
  /// the charges it contains: empty ranges first and equal to one another, then by the smallest
  /// and the largest charge, whatever the bound kind.
  struct KeyLess {
    bool operator()(PatternParameters const& a, PatternParameters const& b) const;
  };

private:
  /// The source of small molecules.
  static std::shared_ptr<PatternSource> buildSmallMoleculesSource(PatternParameters const& parameters);

  static std::mutex m_mutex;
  static std::map<PatternParameters, std::shared_ptr<PatternSource>, KeyLess> m_data;
};

}  // namespace qarn::algorithm::cluster_deisotoping
