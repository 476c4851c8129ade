#pragma once

#include <datastructures/closed_interval.hpp>
#include <datastructures/lcms_map.hpp>

#include <parameters/i_parameterset.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::algorithm {

/// Cuts an LC-MS map down to a box in retention time, m/z and intensity. Keeps no state; several
/// bodies may serve concurrent items.
class ExtractLCMSMapSubset {
public:
  /// The node's payloads: the map and the box's three intervals in, the subset out.
  using input_typelist =
      boost::mpl::vector<LCMSMap, ClosedInterval<double>, ClosedInterval<float>, ClosedInterval<float>>;
  using output_typelist = boost::mpl::vector<LCMSMap>;

  /// No parameters and no events.
  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  /// Replaces `out` by the spectra of `map` whose RT lies in `rt`, each with the peaks whose m/z
  /// and intensity lie in `mz` and `intensity` (bounds included). Kept spectra share their
  /// transformation with `map`. Logs the box at DEBUG.
  void process(LCMSMap const& map, ClosedInterval<double> const& mz, ClosedInterval<float> const& rt,
               ClosedInterval<float> const& intensity, LCMSMap& out) const;
};

}  // namespace qarn::algorithm
