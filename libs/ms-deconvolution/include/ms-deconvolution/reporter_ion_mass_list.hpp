#pragma once

#include <string>
#include <vector>

namespace qarn::algorithm {

/// The reporter ions of an isobaric labelling kit: peaks near them are not used as anchors.
struct ReporterIonMassList {
  struct Kit {
    /// The values 2 and 5 name no kit.
    enum type : int { TMT2 = 0, TMT6 = 1, iTRAQ4 = 3, iTRAQ8 = 4 };
    /// "TMT2", "TMT6", "iTRAQ4", "iTRAQ8", or "Unknown" for every other value.
    static std::string toString(type kit);
  };

  /// The kit and its reporter m/z values (none for a value that names no kit).
  explicit ReporterIonMassList(Kit::type kit);

  Kit::type kit;
  std::vector<double> masses;
};

}  // namespace qarn::algorithm
