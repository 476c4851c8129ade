#include <zorvex/algos/pelorin_msms_output.hpp>

#include <zorvex/algos/result_service_sink_support.hpp>

#include <pelorin/feature_vocabulary.hpp>
#include <pelorin/result_service_factory.hpp>

#include <datastructures/tags.hpp>
#include <parameters/bounds.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>

namespace qarn::zvx {

namespace tags = qarn::algorithm::tags;
namespace features = qarn::pelorin::processing::medivar::common::features;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

PelorinMsmsOutput::PelorinMsmsOutput() : logger_(qarn::logging::Logger::getLogger("qarn.zvx.PelorinMsmsOutput")) {
  LoggerStream(logger_, Level::TRACE) << "Creating PelorinMsmsOutput class.";
}

PelorinMsmsOutput::~PelorinMsmsOutput() {
  // The last chunk goes out only through commit(): a destructor neither sends nor throws.
  if (chunk_.spectra.empty()) {
    LoggerStream(logger_, Level::DEBUG) << "Destroying PelorinMsmsOutput. Nothing to flush.";
  } else {
    LoggerStream(logger_, Level::WARN) << "Destroying PelorinMsmsOutput: " << chunk_.spectra.size()
                                       << " MS/MS spectra were not sent to the zvx service.";
  }
  LoggerStream(logger_, Level::TRACE) << "Destroying PelorinMsmsOutput class.";
}

void PelorinMsmsOutput::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  definition.addParameter("enable", "enable pelorin output", true, true);
  result_service::declareTaskIdParameter(definition);
  definition.addParameter("chunkSize", "Sets the number of msms spectra in each output chunk.", 100, false,
                          qarn::mavo::bounds::integer(1, qarn::mavo::bounds::kLargestInt));
  definition.addParameter("fillStrategy", "Defines how non-deconvoluted peaks are filled up.", std::string("topN"), false);
  definition.addParameter("fillNonDeconvolutedValue", "Parameter for filling the msms spectra with non-deconvoluted peaks",
                          150.0, false, qarn::mavo::bounds::finite());
}

void PelorinMsmsOutput::getEventList(std::set<std::string>& events) { events.insert("OutputMsmsError"); }

void PelorinMsmsOutput::setParameters(qarn::mavo::IParameterSet const& parameters) {
  enable_ = parameters.getParameterValue<bool>("enable");
  taskId_ = result_service::readTaskId(parameters, enable_);
  chunkSize_ = static_cast<std::uint64_t>(parameters.getParameterValue<int>("chunkSize"));
  fillNonDeconvolutedValue_ = parameters.getParameterValue<double>("fillNonDeconvolutedValue");
  fillStrategyText_ = parameters.getParameterValue<std::string>("fillStrategy");
  fillStrategy_ = fillStrategyFrom(fillStrategyText_);
}

void PelorinMsmsOutput::consume(ZorvexCompound const& compound, qarn::mavo::IMetaData const&) {
  if (!enable_) return;
  LoggerStream(logger_, Level::DEBUG) << "output #" << compound.precursorInfo.number;
  try {
    service_.reset();
    service_ = qarn::pelorin::processing::medivar::zvx::obtainZorvexLcmsResultService();
    chunk_.spectra.push_back(makeSpectrum(compound));
    if (chunk_.spectra.size() < chunkSize_) {
      LoggerStream(logger_, Level::TRACE) << "Done adding msms data to chunk added, gathering more data before transfer.";
      return;
    }
    LoggerStream(logger_, Level::DEBUG) << "Msms chunk reached requested chunk size (" << chunkSize_
                                        << "), sending it to zvx service.";
    sendChunk();
  } catch (std::exception const& e) {
    result_service::reportFailure(callback, logger_, "OutputMsmsError", "Error while writing msms spectra to zvx service: ",
                                  e.what());
  }
}

PelorinMsmsOutput::MSnInfo PelorinMsmsOutput::makeSpectrum(ZorvexCompound const& compound) {
  qarn::algorithm::PrecursorInfo const& precursor = compound.precursorInfo;
  MSnInfo spectrum;
  spectrum.isolationMz = precursor.isolationMz;
  spectrum.isolationUpperOffset = precursor.isolationWindowUpper - precursor.isolationMz;
  spectrum.collisionEnergy = static_cast<float>(precursor.collisionEnergy);
  spectrum.fragmentationType = convertFragmentationMode(precursor.fragmentationMode);
  spectrum.charge = precursor.charge;
  spectrum.spectrumNumber = static_cast<std::int32_t>(static_cast<std::uint32_t>(precursor.number));
  if (logger_.isEnabled(Level::TRACE)) {
    LoggerStream(logger_, Level::TRACE) << "Msms spectrum #" << precursor.number << " - fragmentation mode '"
                                        << result_service::taskIdText(spectrum.fragmentationType) << "'";
  }
  FeatureList list;
  auto const [entries, largest] = convertDeconvolutedPeaksToFeatureList(compound.compoundList, list);
  addNonDeconvolutedPeaksToFeatureList(compound.compoundList, list, largest, entries);
  spectrum.features = std::move(list);
  return spectrum;
}

void PelorinMsmsOutput::sendChunk() {
  ++chunk_.chunkNumber;
  service_->addMsNChunk(taskId_, chunk_);
  chunk_.spectra.clear();
}

void PelorinMsmsOutput::commit() {
  if (chunk_.spectra.empty()) {
    LoggerStream(logger_, Level::DEBUG) << "Workflow ended. Nothing to flush.";
    return;
  }
  std::size_t const count = chunk_.spectra.size();
  LoggerStream(logger_, Level::DEBUG) << "Workflow ended. Flushing current chunk of size " << count
                                      << ", sending it to zvx service (addMsNChunk service call).";
  try {
    if (!service_) service_ = qarn::pelorin::processing::medivar::zvx::obtainZorvexLcmsResultService();
    sendChunk();
  } catch (std::exception const& e) {
    QARN_THROW(std::runtime_error("Couldn't send the last " + std::to_string(count) +
                                  " MS/MS spectra to the zvx service: " + e.what()));
  }
}

void PelorinMsmsOutput::discard() noexcept {
  if (chunk_.spectra.empty()) return;
  try {
    LoggerStream(logger_, Level::WARN) << "The run did not complete: " << chunk_.spectra.size()
                                       << " MS/MS spectra were not sent to the zvx service.";
  } catch (...) {
    // a log line that cannot be written changes nothing here
  }
  chunk_.spectra.clear();
}

std::wstring PelorinMsmsOutput::convertFragmentationMode(int mode) const {
  if (mode == 2) return features::FragmentationType::etdType().name();
  if (mode != 1) {
    LoggerStream(logger_, Level::DEBUG) << "Unsupported fragmentation mode '" << mode << "', setting to 'CID' in output.";
  }
  return features::FragmentationType::cidType().name();
}

std::pair<std::size_t, double> PelorinMsmsOutput::convertDeconvolutedPeaksToFeatureList(
    qarn::algorithm::MsDeconvolutionCompoundList const& list, FeatureList& featureList) const {
  double largest = 0.0;
  std::size_t entries = 0;
  for (auto const& compound : list.getCompounds()) {
    for (auto const& component : compound.getComponents()) {
      features::FeatureInfo& entry = featureList.emplace_back();
      entry.charge = component.charge;
      entry.mz = component.getMainPeak().get<tags::MZ>();
      entry.intensity = static_cast<double>(componentIntensity(component));
      largest = std::max(largest, entry.intensity);
      entry.type = features::FeatureType::chargeStateType();
      entry.intensityType = features::IntensityType::sumIntensityType();
      if (component.possibleDeamidation) entry.annotation = features::FeatureAnnotation{L"deamidation"};
      entry.members.reserve(component.getPeaks().size());
      for (auto const& peak : component.getPeaks()) {
        features::FeatureInfo& member = entry.members.emplace_back();
        member.mz = peak.get<tags::MZ>();
        member.intensity = static_cast<double>(peak.get<tags::Intensity>());
        member.intensityType = features::IntensityType::heightIntensityType();
        member.type = features::FeatureType::basicPeakType();
        std::uint64_t const index = peak.get<tags::Index>();
        auto const* owner = list.getAssignedComponent(index);
        if (owner != nullptr && owner->getMainPeak().get<tags::Index>() == index) {
          member.annotation = features::FeatureAnnotation{L"monoisotopic"};
        }
      }
      ++entries;
    }
  }
  return {entries, largest};
}

void PelorinMsmsOutput::addNonDeconvolutedPeaksToFeatureList(qarn::algorithm::MsDeconvolutionCompoundList const& list,
                                                             FeatureList& featureList, double largest, std::size_t entries) {
  if (!(fillNonDeconvolutedValue_ > 0.0)) return;
  qarn::algorithm::MsDeconvolutionPeakList const unassigned = list.getUnassignedPeaks();
  if (fillStrategy_ == FillStrategy::threshold && logger_.isEnabled(Level::TRACE)) {
    LoggerStream(logger_, Level::TRACE) << "fillStrategy = 'threshold', parameter = '" << fillNonDeconvolutedValue_ << "'";
    LoggerStream(logger_, Level::TRACE) << "max intensity = " << largest
                                        << ", threshold intensity = " << largest * fillNonDeconvolutedValue_;
  }
  auto const& chosen = fillSelector_.select(unassigned, fillStrategy_, fillNonDeconvolutedValue_, entries, largest,
                                            ThresholdComparison::exceeding);
  for (std::size_t position : chosen) {
    auto const& peak = unassigned.getRow(position);
    features::FeatureInfo& entry = featureList.emplace_back();
    entry.mz = peak.get<tags::MZ>();
    entry.intensity = static_cast<double>(peak.get<tags::Intensity>());
    entry.intensityType = features::IntensityType::heightIntensityType();
    // The threshold rule leaves the fill entries without a type.
    if (fillStrategy_ == FillStrategy::topN) entry.type = features::FeatureType::basicPeakType();
  }
}

}  // namespace qarn::zvx
