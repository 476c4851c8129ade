#pragma once

#include <datastructures/calibration_transformator_fwd.hpp>
#include <datastructures/tags.hpp>

#include <parameters/i_parameterset.hpp>

#include <boost/mpl/vector.hpp>

#include <map>
#include <set>
#include <string>

namespace qarn::algorithm {

/// Collects the final transformation of every spectrum of a run, keyed by its retention time; the
/// first row of a retention time wins. The transformations are shared, not copied.
template <class Table>
class ExtractTrafos {
public:
  using TrafoMap = std::map<double, TrafoPtr>;
  using input_typelist = boost::mpl::vector<Table>;
  using output_typelist = boost::mpl::vector<TrafoMap>;

  /// No parameters, no events.
  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  void process(Table const& in, TrafoMap& out) const {
    auto const& rt = in.template getColumn<tags::RT>();
    auto const& trafo = in.template getColumn<tags::Trafo>();
    for (std::size_t i = 0; i < rt.size(); ++i) out.emplace(static_cast<double>(rt[i]), trafo[i]);
  }
};

}  // namespace qarn::algorithm
