#pragma once

#include <ioutils/ms_input_info.hpp>

#include <datastructures/peaklist_info.hpp>
#include <datastructures/precursor_info.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::zvx {

/// Node body "MakePeaklistInfo" of the 3D workflow: describes one MS/MS line spectrum for its
/// deconvolution with the spectrum number (the precursor number cut to a signed 32-bit integer),
/// the polarity (+1 for exactly "positive", -1 for any other text), the precursor's isolation m/z
/// and the acquisition's own peak-width model. No parameters, no events; stateless.
class MakeLcmsPeaklistInfo {
public:
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo, qarn::algorithm::PrecursorInfo>;
  using output_typelist = boost::mpl::vector<qarn::algorithm::PeaklistInfo>;

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  void process(qarn::io::mavo::MsInputInfo const& info, qarn::algorithm::PrecursorInfo const& precursor,
               qarn::algorithm::PeaklistInfo& out) const;
};

}  // namespace qarn::zvx
