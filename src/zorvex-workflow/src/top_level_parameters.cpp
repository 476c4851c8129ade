/*
 * Declares the top-level parameters of a run, maps their values onto keys of the child nodes and
 * hides the child keys a user should not set. The target decides the finder's path prefix, and the
 * result-service mode decides which sinks are wired to the parameters. Paths are child names
 * joined by dots, so renaming a node in the graph means changing them here too. Defaults are
 * propagated last, once the mappings are in place.
 */
#include <zorvex/workflow/top_level_parameters.hpp>

#include <parameters/parameter_set.hpp>
#include <parameters/range_constraint.hpp>
#include <parameters/values_constraint.hpp>

#include <boost/any.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qarn::zvx {

using qarn::mavo::ParameterSet;

// These names must equal the literals under which makeZvxWorkflow adds the finder. They also serve
// to look the child up and to recognise its progress reports.
std::string TopLevelParameters::childName(TargetMsData target) { return target == Ms3d ? "ZvxWorkflow" : "PeltaWorkflow"; }

void TopLevelParameters::declare(ParameterSet& tree, TargetMsData target, bool resultServiceMode) {
  std::string const child = childName(target);
  std::string const defaultMode = defaultRecalibMode;

  // 1. Analysis directory and recalibration mode.
  tree.addParameter("analysisDirectory", "The .d directory containing the data to be processed.", std::string(), true);
  tree.addParameter("recalibMode", "if set, use transformators from calibration.sqlite file", defaultMode, false,
                    std::make_shared<qarn::mavo::ValuesConstraint<std::string>>(
                        std::vector<std::string>{"doRecalibration", "off", "first", "last", "uuid"}));
  tree.addParameter("recalibModeParameter",
                    "optional parameter to choose the recalibration state, required if recalib mode 'uuid', optional if "
                    "recalib mode 'first' or 'last'. Ignored if mode is 'off' or 'doRecalibration'.",
                    std::string(), false);

  // 2. The mode reads the acquisition with its own calibration ("off") when it recalibrates, and
  // switches the recalibration path on exactly then.
  tree.mapParameter("recalibMode", "InputInfoSource.calibrationState", [defaultMode](boost::any const& value) {
    // For example, "first" is handed on unchanged, while the default mode arrives as "off". The
    // cast throws boost::bad_any_cast unless the value is held as exactly std::string.
    auto const mode = boost::any_cast<std::string>(value);
    return boost::any(mode == defaultMode ? std::string("off") : mode);
  });
  tree.mapParameter("recalibModeParameter", "InputInfoSource.calibrationStateParameter");
  // A second target of the same source: "first" gives false here and the default mode true. The
  // mode string is captured by value, so the lambda does not depend on locals of this call.
  tree.mapParameter("recalibMode", child + ".Ms.Calibration.DecideCalibrationPath.enableRecalibration",
                    [defaultMode](boost::any const& value) {
                      return boost::any(boost::any_cast<std::string>(value) == defaultMode);
                    });

  // 3. Calibration segment and denoising.
  tree.addParameter("useCalibrationSegment",
                    "if set, detect the first calibration segment in the analysis and set its rt range for the "
                    "recalibration. Ignored if retentionTimeInSecondsStart or End have been set manually, or recalibMode "
                    "is not \"doRecalibration\"",
                    false, false);
  tree.addParameter("enableDenoising",
                    "set to enable lcms denoising. Will only denoise if the data has not been denoised already during "
                    "acquisition.",
                    true, false);
  // The reading node is called ReadMsData in one finder and ReadTimsData in the other, so the
  // child prefix alone would not give the right path.
  tree.mapParameter("enableDenoising",
                    target == Ms3d ? "ZvxWorkflow.Ms.ReadMsData.enableDenoising" : "PeltaWorkflow.Ms.ReadTimsData.enableDenoising");

  // 4. Filling of MS/MS peak lists, for the MGF file and the ".features" file alike.
  tree.addParameter("fillStrategy", "Defines how non-deconvoluted peaks are filled up.", std::string("topN"), false);
  // The defaults topN and 150.0 repeat those PelorinMsmsOutput declares for itself, so a change
  // belongs in both places.
  tree.addParameter("fillNonDeconvolutedValue", "Parameter for filling the msms spectra with non-deconvoluted peaks", 150.0,
                    false);
  tree.mapParameter("fillStrategy", "MGFOutput.fillStrategy");
  tree.mapParameter("fillNonDeconvolutedValue", "MGFOutput.fillNonDeconvolutedValue");
  tree.mapParameter("fillStrategy", "MsmsSqliteOutput.fillStrategy");
  tree.mapParameter("fillNonDeconvolutedValue", "MsmsSqliteOutput.fillNonDeconvolutedValue");

  // 5. The result-service sinks.
  if (resultServiceMode) {
    tree.mapParameter("fillStrategy", "MsmsPelorinOutput.fillStrategy");
    tree.mapParameter("fillNonDeconvolutedValue", "MsmsPelorinOutput.fillNonDeconvolutedValue");
    tree.addParameter("taskId", "TaskId for result context", std::string(), true);
    // One id serves all four sinks. The first three are added to the graph only in result-service
    // mode, so their keys may be addressed only in this branch.
    for (char const* sink : {"FeaturesPelorinOutput", "AnnouncePelorinOutput", "CalibrationPelorinOutput", "MsmsPelorinOutput"}) {
      tree.mapParameter("taskId", std::string(sink) + ".taskId");
    }
    tree.setAndHideParameter("MsmsPelorinOutput.enable", true);
  } else {
    // The MS/MS sink is in the graph in either mode, so without the result service it has to be
    // switched off explicitly. Its id is set and hidden too, which spares the user a parameter
    // that has no use in this mode.
    tree.setAndHideParameter("MsmsPelorinOutput.enable", false);
    tree.setAndHideParameter("MsmsPelorinOutput.taskId", std::string());
  }

  // 6. Keys whose values are derived from the acquisition before the run.
  tree.hideParameter("InputInfoSource.filename");
  tree.hideParameter("InputInfoSource.dataFormat");
  // Both finders use the same names for these two MS nodes, so the common prefix fits either.
  tree.hideParameter(child + ".Ms.ClusterDeisotoping.polarity");
  tree.hideParameter(child + ".Ms.IsotopeClustersOutput.allParameters");
  if (target == Ms3d) {
    // In the 3D finder the deisotoping node sits directly below the finder; in the 4D one the same
    // key lies a level deeper, under Msms.
    tree.hideParameter("ZvxWorkflow.MSMSDeisotoping.instrumentType");
    tree.hideParameter("ZvxWorkflow.MsmsSource.filename");
    tree.hideParameter("ZvxWorkflow.numberMsmsSpectra");
    tree.hideParameter("ZvxWorkflow.RepeatClusters.N");
    tree.hideParameter("ZvxWorkflow.RepeatInputData.N");
  } else {
    // Visible, but its value comes from the acquisition: the user need not give it.
    tree.setParameterRequired("PeltaWorkflow.Msms.MSMSDeisotoping.instrumentType", false);
  }

  // 7. Skipping the feature finding.
  tree.addParameter("noFeatureFinding",
                    "if set, no MS data are used, precursor m/z for MSMS peaklists are taken from tdf file (precursor "
                    "selection).",
                    false, false);

  // 8. How often a run shows its progress.
  tree.addParameter(progressIntervalKey,
                    "seconds between two progress lines of a run (logger qarn.zvx.progress: the console and the log "
                    "file with the shipped logging configuration)",
                    10.0, false, std::make_shared<qarn::mavo::RangeConstraint<double>>(0.01, 3600.0));

  // 9. The targets of optional sources follow their defaults from the start.
  tree.propagateOptionalDefaultValues();
}

}  // namespace qarn::zvx
