#pragma once

#include <stdexcept>
#include <string>

namespace qarn::io::timsfeature {

/// A producer id (feature, cluster, precursor number) or MS/MS peak id that names no row of the
/// writer's current analysis or peak list.
class InvalidId : public std::runtime_error {
public:
  explicit InvalidId(std::string const& message) : std::runtime_error(message) {}
};

}  // namespace qarn::io::timsfeature
