/*
 * Declares and reads the settings of the MS/MS result-service output and receives its compounds
 * one by one. The definition supplies names, defaults and bounds, setParameters copies the values
 * into members, and consume tests the enable switch, so the parameters have to be set before the
 * first compound arrives.
 */
#include <zorvex/workflow/pelorin_msms_output.hpp>

#include <parameters/bounds.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <qarn/sys/unicode.hpp>

#include <limits>
#include <memory>
#include <stdexcept>

namespace qarn::zvx {

PelorinMsmsOutput::PelorinMsmsOutput() : logger_(qarn::logging::Logger::getLogger("qarn.zvx.PelorinMsmsOutput")) {}

void PelorinMsmsOutput::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  definition.addParameter("enable", "enable pelorin output", true, true);
  definition.addParameter("taskId", "an ID that the algorithm uses to identify the current analysis result when outputting data",
                          std::string(), true);
  // The lower bound of 1 matters to setParameters, whose cast to an unsigned 64-bit type would
  // turn -1 into 18446744073709551615.
  definition.addParameter("chunkSize", "Sets the number of msms spectra in each output chunk.", 100, false,
                          qarn::mavo::bounds::integer(1, qarn::mavo::bounds::kLargestInt));
  definition.addParameter("fillStrategy", "Defines how non-deconvoluted peaks are filled up.", std::string("topN"), false);
  definition.addParameter("fillNonDeconvolutedValue", "Parameter for filling the msms spectra with non-deconvoluted peaks",
                          150.0, false, qarn::mavo::bounds::finite());
}

// The top-level workflow sets its abort policy for this sink under the same event name, so the two
// strings have to agree.
void PelorinMsmsOutput::getEventList(std::set<std::string>& events) { events.insert("OutputMsmsError"); }

void PelorinMsmsOutput::setParameters(qarn::mavo::IParameterSet const& parameters) {
  enable_ = parameters.getParameterValue<bool>("enable");
  auto const taskId = parameters.getParameterValue<std::string>("taskId");
  chunkSize_ = static_cast<std::uint64_t>(parameters.getParameterValue<int>("chunkSize"));
  fillNonDeconvolutedValue_ = parameters.getParameterValue<double>("fillNonDeconvolutedValue");
  fillStrategy_ = parameters.getParameterValue<std::string>("fillStrategy");
  // Only an enabled output insists on an id. Outside result-service mode the top-level parameters
  // disable this sink and set a default-constructed id, which has to pass here.
  if (enable_ && taskId.empty()) QARN_THROW(std::runtime_error("Can not accept empty taskId!"));
  taskId_ = qarn::sys::utf8_to_utf16(taskId.data(), taskId.data() + taskId.size());
}

void PelorinMsmsOutput::consume(ZorvexCompound const& compound, qarn::mavo::IMetaData const&) {
  if (!enable_) return;
  qarn::logging::LoggerStream(logger_, qarn::logging::Level::DEBUG)
      << "output #" << compound.precursorInfo.number << " (no result service in this build; nothing handed on)";
}

}  // namespace qarn::zvx
