#include <zorvex/workflow/dependent_parameters.hpp>

#include <zorvex/workflow/calibration_segment.hpp>
#include <zorvex/workflow/tlw_algorithm_callback.hpp>
#include <zorvex/workflow/top_level_parameters.hpp>

#include <data-format-utilities/data_format.hpp>
#include <ioutils/input_info_source.hpp>
#include <mavo/datatypes/dummy_meta_data.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/key_value_contract_builder.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <qarn/sys/regular_file.hpp>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <boost/filesystem/operations.hpp>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace qarn::zvx {

using qarn::io::DataFormat;
using qarn::io::mavo::MsInputInfo;
using qarn::logging::Level;
using qarn::logging::LoggerStream;
using qarn::mavo::ParameterSet;
using qarn::mavo::ProcessingEvent;

namespace {

qarn::logging::Logger derivationLogger() {
  return qarn::logging::Logger::getLogger("qarn.zvx.TopLevelZvxWorkflow.determineDependentParameters");
}

/// The MS/MS rows go into the ".features" file that the feature writer writes first: a run that
/// asks for them with the writer off switches the writer on, without the clusters' raw peaks. A
/// raw-peak setting the user gave is overruled there, so the log says so instead of dropping it
/// silently.
void switchOnFeatureWriterForMsmsRows(ParameterSet& tree, std::string const& writerKey, std::string const& rawPeaksKey,
                                      qarn::logging::Logger& logger) {
  if (tree.getParameterValue<bool>(writerKey) || !tree.getParameterValue<bool>("MsmsSqliteOutput.enable")) return;
  tree.setParameterValue(writerKey, true);
  if (tree.isParameterSet(rawPeaksKey) && tree.getParameterValue<bool>(rawPeaksKey)) {
    LoggerStream(logger, Level::WARN) << "'" << rawPeaksKey << "' is ignored: the feature writer is on only for the MS/MS rows "
                                      << "(MsmsSqliteOutput.enable), which write no raw peaks; set '" << writerKey
                                      << "=1' to write the clusters' raw peaks.";
  }
  tree.setParameterValue(rawPeaksKey, false);
}

[[noreturn]] void formatNotSupported(std::string const& text) { QARN_THROW(ProcessingEvent("FileFormatNotSupported", text)); }

/// The acquisition folder resolved once, links among its folders followed: every reader, the
/// run's lock and its result files then name the same real folder, whatever path reached it.
/// A folder that cannot be resolved is left as given; finding its analysis file reports it.
std::string resolvedDirectory(std::string const& directory) {
  boost::system::error_code ec;
  boost::filesystem::path const canonical = boost::filesystem::canonical(directory, ec);
  return ec ? directory : canonical.string();
}

/// The analysis file of the directory and its format text, or the events of a directory that
/// cannot be read by the chosen finder.
std::pair<std::string, std::string> findAnalysisFile(std::string const& given, TargetMsData target) {
  std::string const directory = resolvedDirectory(given);
  std::optional<qarn::io::FormatAndPath> found;
  try {
    found = qarn::io::detectDataFormat(directory);
  } catch (std::runtime_error const& e) {
    QARN_THROW(ProcessingEvent("FileDoesntExist", "Input directory " + directory +
                                                      " does not exist, cannot be accessed or is not a directory. Reason: " +
                                                      e.what()));
  }
  std::string const noFile = "Supported file formats are: [analysis.qdx, analysis.tdf], not found in: " + directory;
  if (!found) {
    // A FIFO, a device or a directory under an analysis file's name is said as what it is.
    for (char const* name : {"analysis.qdx", "analysis.tdf", "analysis.tsf"}) {
      std::string const file = (boost::filesystem::path(directory) / name).string();
      boost::system::error_code ec;
      if (boost::filesystem::symlink_status(file, ec).type() == boost::filesystem::file_not_found) continue;
      if (std::string const why = qarn::sys::notARegularFile(file); !why.empty() && why != "it does not exist") {
        QARN_THROW(ProcessingEvent("FileCannotOpen", file + " is not a regular file: " + why + "."));
      }
    }
    formatNotSupported(noFile);
  }
  // Data of the other finder: say what the folder holds and which finder reads it.
  if (found->format == DataFormat::qdx) {
    if (target != Ms3d) {
      formatNotSupported("'" + directory + "' holds an older-format 3D acquisition (analysis.qdx), which the 4D finder " +
                         "cannot read: use --ff 3d");
    }
    return {found->path.string(), "qdx"};
  }
  if (found->format == DataFormat::tdf) {
    if (target != Ms4d) {
      formatNotSupported("'" + directory + "' holds a 4D frame store (analysis.tdf), which the 3D finder cannot read: " +
                         "use --ff 4d");
    }
    return {found->path.string(), "tdf"};
  }
  formatNotSupported(noFile);
}

}  // namespace

MsInputInfo DependentParameters::describeAcquisition(std::string const& analysisFile, std::string const& formatText) {
  qarn::io::mavo::InputInfoSource source;
  ParameterSet sourceParameters("");
  qarn::io::mavo::InputInfoSource::getParameterDefinition(sourceParameters);
  sourceParameters.setParameterValue("filename", analysisFile);
  sourceParameters.setParameterValue("dataFormat", formatText);
  source.setParameters(sourceParameters);
  TlwAlgorithmCallback callback;
  source.setAlgorithmCallbackInfo(&callback);
  MsInputInfo info;
  qarn::mavo::DummyMetaData meta;
  source.produce(info, meta);
  return info;
}

void DependentParameters::derive(ParameterSet& tree, TargetMsData target, IWorkflowHooks& hooks) {
  // Without a directory there is nothing to look at; the check of required parameters that
  // follows names the missing key.
  if (!tree.isParameterSet("analysisDirectory")) return;
  auto const directory = tree.getParameterValue<std::string>("analysisDirectory");
  auto const [analysisFile, formatText] = findAnalysisFile(directory, target);
  hooks.acquisitionFound(analysisFile);
  MsInputInfo const info = describeAcquisition(analysisFile, formatText);
  apply(tree, target, info, analysisFile, formatText, hooks);
}

void DependentParameters::apply(ParameterSet& tree, TargetMsData target, MsInputInfo const& info,
                                std::string const& analysisFile, std::string const& formatText, IWorkflowHooks& hooks) {
  auto logger = derivationLogger();
  std::string const child = TopLevelParameters::childName(target);
  hooks.acquisitionDescribed(info);

  tree.setParameterValue("InputInfoSource.filename", analysisFile);
  tree.setParameterValue("InputInfoSource.dataFormat", formatText);

  if (target == Ms3d) {
    tree.setParameterValue("ZvxWorkflow.MsmsSource.filename", analysisFile);
    LoggerStream(logger, Level::DEBUG) << "There are " << info.numberMsmsSpectra << " MSMS spectra/frames in the whole analysis.";
    int const msmsCount = static_cast<int>(info.numberMsmsSpectra);
    tree.setParameterValue("ZvxWorkflow.numberMsmsSpectra", msmsCount);
    // The acquisition's description and its MS result are repeated once per MS/MS spectrum, to
    // be paired with each. Without MS/MS spectra the MS/MS path is not taken: nothing is repeated
    // into it (so nothing waits there for partners that never come) and its source reads nothing.
    tree.setParameterValue("ZvxWorkflow.RepeatClusters.N", msmsCount);
    tree.setParameterValue("ZvxWorkflow.RepeatInputData.N", msmsCount);
    if (info.numberMsmsSpectra == 0) {
      tree.setParameterValue("ZvxWorkflow.MsmsSource.enable", false);
      LoggerStream(logger, Level::INFO) << "'" << analysisFile
                                        << "' holds no MS/MS spectra: its features come from the MS1 spectra alone.";
    }
    tree.setParameterValue("ZvxWorkflow.MSMSDeisotoping.instrumentType", info.instrumentType);
    tree.setParameterValue("ZvxWorkflow.Ms.ClusterDeisotoping.polarity", info.polarity);
    // As for the 4D finder: the MS/MS rows go into the ".features" file that the feature writer
    // writes first, never into an older one or none at all.
    switchOnFeatureWriterForMsmsRows(tree, "ZvxWorkflow.Ms.IsotopeClustersOutput.enable",
                                     "ZvxWorkflow.Ms.IsotopeClustersOutput.writeRawPeaks", logger);
  } else {
    tree.setParameterValue("PeltaWorkflow.Msms.MSMSDeisotoping.instrumentType", info.instrumentType);
    tree.setParameterValue("PeltaWorkflow.Ms.ClusterDeisotoping.polarity", info.polarity);
    if (info.alreadyDenoised) {
      tree.setParameterValue("PeltaWorkflow.Ms.ReadTimsData.enableDenoising", false);
      LoggerStream(logger, Level::INFO) << "Disabled denoising because data has already been denoised.";
    }
    // The MS/MS rows go into the ".features" file that the feature writer writes first.
    switchOnFeatureWriterForMsmsRows(tree, "PeltaWorkflow.Ms.IsotopeClustersOutput.enable",
                                     "PeltaWorkflow.Ms.featureWriterWriteRawPeaks", logger);
  }

  // Calibration segment: only when recalibrating and no window was given.
  auto const recalibMode = tree.getParameterValue<std::string>("recalibMode");
  bool const useCalibrationSegment = tree.getParameterValue<bool>("useCalibrationSegment");
  std::string const windowStart = child + ".Ms.Calibration.MassRecalibration.Calibration.retentionTimeInSecondsStart";
  std::string const windowEnd = child + ".Ms.Calibration.MassRecalibration.Calibration.retentionTimeInSecondsEnd";
  bool const windowGiven = tree.isParameterSet(windowStart) || tree.isParameterSet(windowEnd);
  if (useCalibrationSegment && recalibMode == TopLevelParameters::defaultRecalibMode && !windowGiven) {
    LoggerStream(logger, Level::INFO) << "Trying to find a calibration segment... (useCalibrationSegment=true)";
    if (auto const segment = detectFirstCalibrationSegment(info)) {
      LoggerStream(logger, Level::INFO) << "Found calibration segment #" << segment->id << ", setting re-calibration rt range to ["
                                        << segment->rtBegin << "," << segment->rtEnd << "] s";
      tree.setParameterValue(windowStart, segment->rtBegin);
      tree.setParameterValue(windowEnd, segment->rtEnd);
    } else {
      LoggerStream(logger, Level::INFO) << "No calibration segment found.";
    }
  } else {
    LoggerStream(logger, Level::DEBUG) << "useCalibrationSegment is false.";
  }

  // Recalibration mode.
  if (recalibMode != TopLevelParameters::defaultRecalibMode) {
    hooks.noRecalibration();
    tree.setParameterValue(child + ".enableLockMass", false);
    tree.setParameterValue(child + ".lockMass", 0.0);
  }
  if (target != Ms3d) hooks.setFrameNumbers(info.numberMsSpectra, info.numberPrecursors);

  LoggerStream(logger, Level::DEBUG) << "Instrument type: '" << info.instrumentType << "'.";
  LoggerStream(logger, Level::DEBUG) << "Polarity: " << info.polarity;

  // No feature finding: an empty MS1 read range.
  if (tree.getParameterValue<bool>("noFeatureFinding")) {
    if (target == Ms3d) {
      tree.setParameterValue("ZvxWorkflow.Ms.MakeSubsetRanges.rtLower", 0.0);
      tree.setParameterValue("ZvxWorkflow.Ms.MakeSubsetRanges.rtUpper", 0.0);
    } else {
      tree.setParameterValue("PeltaWorkflow.Ms.ReadTimsData.rtMinInSeconds", 0.0);
      tree.setParameterValue("PeltaWorkflow.Ms.ReadTimsData.rtMaxInSeconds", 0.0);
    }
  }

  // The parameter record the feature writer stores with its results, taken last so that it
  // shows the values of this run: calibration window, lock mass and read range included.
  auto const msTree = tree.findParameterSet(child + ".Ms");
  if (!msTree) QARN_THROW(std::runtime_error("The parameter tree has no '" + child + ".Ms' part."));
  qarn::mavo::KeyValueContractBuilder builder(false, false);
  msTree->toFlatString(builder);
  tree.setAndHideParameter(child + ".Ms.IsotopeClustersOutput.allParameters", builder.getKeyValueMap());
}

}  // namespace qarn::zvx
