#pragma once

#include <ioutils/ms_input_info.hpp>

#include <datastructures/peaklist_info.hpp>
#include <datastructures/precursor_info.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::zvx::pelta {

/// Node body that describes one summed QUELF MS/MS peak list for its deconvolution: spectrum
/// number and isolation m/z of the precursor, the analysis's polarity, and a fixed peak-width
/// model of constant resolution 20000 (the summed peaks are broader than the analysis's own
/// model says). No parameters, no events; stateless.
class MakePeaklistInfo {
public:
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo, qarn::algorithm::PrecursorInfo>;
  using output_typelist = boost::mpl::vector<qarn::algorithm::PeaklistInfo>;

  /// The resolving power of the fixed peak-width model.
  static constexpr double kResolvingPower = 20000.0;

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  /// Spectrum number: the precursor number's low 32 bits; polarity +1 for exactly "positive",
  /// -1 for every other text; isolation m/z of the precursor; constant resolution 20000.
  void process(qarn::io::mavo::MsInputInfo const& info, qarn::algorithm::PrecursorInfo const& precursor,
               qarn::algorithm::PeaklistInfo& out) const;
};

}  // namespace qarn::zvx::pelta
