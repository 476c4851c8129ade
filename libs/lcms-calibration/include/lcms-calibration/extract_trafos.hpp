#pragma once

#include <datastructures/calibration_transformator_fwd.hpp>
#include <datastructures/tags.hpp>

#include <map>

namespace qarn::algorithm {

/// Collects the final transformation of every spectrum of a run, keyed by its retention time; the
/// first row of a retention time wins. The transformations are shared, not copied.
template <class Table>
class ExtractTrafos {
public:
  using TrafoMap = std::map<double, TrafoPtr>;

  void process(Table const& in, TrafoMap& out) const {
    auto const& rt = in.template getColumn<tags::RT>();
    auto const& trafo = in.template getColumn<tags::Trafo>();
    for (std::size_t i = 0; i < rt.size(); ++i) out.emplace(static_cast<double>(rt[i]), trafo[i]);
  }
};

}  // namespace qarn::algorithm
