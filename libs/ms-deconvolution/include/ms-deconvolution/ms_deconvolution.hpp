#pragma once

#include <ms-deconvolution/ms_deconvolution_compound_list.hpp>
#include <ms-deconvolution/ms_deconvolution_parameters.hpp>

#include <datastructures/attribute.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>

#include <parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::mavo {
class IAlgorithmCallback;
}

namespace qarn::algorithm {

/// The MS/MS peak list that the deconvolution node receives: m/z, intensity and FWHM (in m/z)
/// per peak.
using MsDeconvolutionInputPeaklist = TableC<
    AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Intensity, float>, Attribute<tags::FWHM<tags::MZ>, double>>>;

/// Node body that deconvolutes one MS/MS peak list into charge-state compounds. It estimates the
/// spectrum's peak width, derives the largest charge from it when the parameters ask for that
/// (largest charge 0), builds the internal peak table of the peaks above the absolute intensity
/// filter (each keeping its row number in the input as `tags::Index`) and runs the charge-state
/// core on it. It declares no parameters and raises no events; everything comes with the item's
/// parameters.
///
/// The body takes no per-item callback from the node, so the core runs without progress reports
/// and cancellation checks there; a host that wants both passes a callback to the constructor.
template <class InputPeaklist>
class MsDeconvolution {
public:
  using input_typelist = boost::mpl::vector<InputPeaklist, MsDeconvolutionParameters>;
  using output_typelist = boost::mpl::vector<MsDeconvolutionCompoundList>;

  MsDeconvolution();
  /// A body whose core reports progress to `callback` and stops when it asks to (not owned;
  /// may be null).
  explicit MsDeconvolution(qarn::mavo::IAlgorithmCallback* callback);

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  /// Deconvolutes `peaklist` with `params` into `result`, which the node creates fresh. An empty
  /// peak list, or one without a peak above the absolute intensity filter, leaves `result` as it
  /// is. Largest charge 0 with a constant-width peak model throws std::runtime_error
  /// "Unexpected PeakWidthBehavior."; failures of the core propagate.
  void process(InputPeaklist const& peaklist, MsDeconvolutionParameters const& params,
               MsDeconvolutionCompoundList& result) const;

private:
  qarn::mavo::IAlgorithmCallback* callback_ = nullptr;
  mutable qarn::logging::Logger logger_;
};

extern template class MsDeconvolution<MsDeconvolutionInputPeaklist>;

}  // namespace qarn::algorithm
