#pragma once

// A deconvolution body that does no work, for benchmarks of the MS/MS graphs: it takes a peak
// list and the deconvolution parameters, as the real body does, and leaves its result empty
// (apart from the number of peaks, so the work cannot be left out).

#include <ms-deconvolution/ms_deconvolution_compound_list.hpp>
#include <ms-deconvolution/ms_deconvolution_parameters.hpp>
#include <parameters/parameter_set.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::mavo::bench {

template <class PeakList>
struct TrivialDeconvolution {
  using input_typelist = boost::mpl::vector<PeakList, qarn::algorithm::MsDeconvolutionParameters>;
  using output_typelist = boost::mpl::vector<qarn::algorithm::MsDeconvolutionCompoundList>;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  void process(PeakList const& peaks, qarn::algorithm::MsDeconvolutionParameters const&,
               qarn::algorithm::MsDeconvolutionCompoundList& out) const {
    out.adductMass = static_cast<double>(peaks.size());
  }
};

}  // namespace qarn::mavo::bench
