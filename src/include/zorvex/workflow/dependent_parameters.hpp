#pragma once

#include <zorvex/workflow/target_ms_data.hpp>

#include <ioutils/ms_input_info.hpp>

#include <cstdint>
#include <string>

namespace qarn::mavo {
class ParameterSet;
}

namespace qarn::zvx {

/// What the top-level workflow writes into the parameter tree from the acquisition before a run:
/// the analysis file and its format, the MS/MS counts, instrument type and polarity, the denoising
/// state, the calibration window, the consequences of the recalibration mode and of
/// "noFeatureFinding", and the parameter record that the feature writer stores with its results.
///
/// The acquisition is described once, by a private input source outside the graph. A missing
/// directory, a directory without analysis file, or data that do not suit the chosen finder are
/// thrown as the ProcessingEvents "FileDoesntExist" and "FileFormatNotSupported" before any node
/// has run; events of the input source are thrown as they are (apart from
/// "ReferenceTransformatorMissing", which is ignored).
class DependentParameters {
public:
  /// What the derivation changes outside the tree: the progress weights of the sub-workflows and
  /// the result files of the run.
  class IWorkflowHooks {
  public:
    /// The MS sub-workflow skips its recalibration: its calibration progress weight moves to MS processing.
    virtual void noRecalibration() = 0;
    /// Progress weights of the 4D workflow's MS and MS/MS parts.
    virtual void setFrameNumbers(std::uint64_t msFrames, std::uint64_t precursors) = 0;
    /// The analysis file the run reads was found (in its resolved folder); called before anything
    /// reads it, so that the run holds its acquisition before a cache is built. Nothing by default.
    virtual void acquisitionFound(std::string const& analysisFile) { (void)analysisFile; }
    /// The acquisition the run reads (its result files are named after it); called first.
    virtual void acquisitionDescribed(qarn::io::mavo::MsInputInfo const& info) = 0;

  protected:
    IWorkflowHooks() = default;
    IWorkflowHooks(IWorkflowHooks const&) = default;
    IWorkflowHooks& operator=(IWorkflowHooks const&) = default;
    ~IWorkflowHooks() = default;
  };

  /// Derives everything on `tree` (changed in place; keys relative to the root). The feature
  /// writer's parameter record is taken last, so that it holds the calibration window, lock-mass
  /// values and read range that the run uses.
  static void derive(qarn::mavo::ParameterSet& tree, TargetMsData target, IWorkflowHooks& hooks);

  /// Everything after the description: writes what `info` says about the acquisition in
  /// `analysisFile` of format `formatText` into the tree (steps that need no files).
  static void apply(qarn::mavo::ParameterSet& tree, TargetMsData target, qarn::io::mavo::MsInputInfo const& info,
                    std::string const& analysisFile, std::string const& formatText, IWorkflowHooks& hooks);

  /// The description of the acquisition in `analysisFile` of format `formatText` ("tdf" or
  /// "qdx"), made by a private input source with default settings (no stored calibration state).
  static qarn::io::mavo::MsInputInfo describeAcquisition(std::string const& analysisFile, std::string const& formatText);
};

}  // namespace qarn::zvx
