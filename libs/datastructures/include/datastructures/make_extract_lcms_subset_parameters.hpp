#pragma once

#include <datastructures/closed_interval.hpp>

#include <parameters/i_parameterset.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::io::mavo {
struct MsInputInfo;
}

namespace qarn::algorithm {

/// Turns the six subset parameters into the m/z, retention-time and intensity intervals of the
/// LC-MS map subset box. With the defaults the box holds every peak.
class MakeExtractLcmsSubsetParameters {
public:
  /// The node's payloads: the description triggers one item of the three intervals.
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;
  using output_typelist = boost::mpl::vector<ClosedInterval<double>, ClosedInterval<float>, ClosedInterval<float>>;

  /// Declares "rtLower", "rtUpper", "mzLower", "mzUpper" (double) and "intensityLower",
  /// "intensityUpper" (float), none required, none constrained.
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);

  /// The body raises no events.
  static void getEventList(std::set<std::string>&) {}

  /// Reads the six values; a missing key or a value of another type throws from the typed read.
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  /// The configured intervals; the acquisition description is not read.
  void process(qarn::io::mavo::MsInputInfo const& input, ClosedInterval<double>& mz, ClosedInterval<float>& rt,
               ClosedInterval<float>& intensity) const;

  ClosedInterval<double> const& mzInterval() const { return mz_; }
  ClosedInterval<float> const& rtInterval() const { return rt_; }
  ClosedInterval<float> const& intensityInterval() const { return intensity_; }

private:
  ClosedInterval<double> mz_{0.0, 0.0};
  ClosedInterval<float> rt_{0.0f, 0.0f};
  ClosedInterval<float> intensity_{0.0f, 0.0f};
};

}  // namespace qarn::algorithm
