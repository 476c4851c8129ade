#pragma once

namespace qarn::algorithm {

/// The isotope-pattern algorithms. Values travel as int; any int may be cast to `Algorithm`, and
/// values outside 1 .. 6 are not algorithms (the distribution warns and calculates nothing).
struct PatternCalculation {
  enum Algorithm : int {
    ROCKWOOD_1996 = 1,            ///< Rockwood's Fourier-transform method of 1996
    ROCKWOOD_2003 = 2,            ///< Rockwood's Fourier-transform method of 2003
    ROCKWOOD_2003_MU = 3,         ///< its variant on mass-defect ("mu") scale
    POLYNOMIAL_TREE = 4,          ///< polynomial isotope-cluster tree, emass for very large counts
    POLYNOMIAL_TREE_LIMITED = 5,  ///< as 4, emass also above 200000 combinations of one element
    ROCKWOOD_EMASS = 6            ///< Rockwood's emass convolution
  };
};

}  // namespace qarn::algorithm
