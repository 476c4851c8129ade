#pragma once

#include <pelorin/calibration_records.hpp>
#include <pelorin/features_chunk.hpp>
#include <pelorin/msn_chunk.hpp>

#include <string>
#include <vector>

namespace qarn::pelorin::processing::medivar::zvx {

/// The outside result service: it receives the results of one analysis under a task id (a wide
/// text holding UTF-16). The result-service sinks call it; how it stores or transports what it
/// receives is its own affair. Every operation reports a failure by throwing an exception derived
/// from std::exception. The service copies what it keeps: the callers may destroy or reuse
/// every argument as soon as a call returns.
class ILcmsResultService {
public:
  virtual ~ILcmsResultService();

  /// Once per analysis, when its input description has been numbered.
  virtual void announceResult(std::wstring const& taskId) = 0;
  /// The features of an analysis, in chunks numbered 1, 2, ... in call order; the last chunk may
  /// be empty.
  virtual void addFeaturesChunk(std::wstring const& taskId, FeaturesChunk& chunk) = 0;
  /// A chunk of MS/MS spectra, numbered from 1 in call order.
  virtual void addMsNChunk(std::wstring const& taskId, common::features::MsNChunk const& chunk) = 0;
  /// The MS/MS assignments of the features of an analysis, before its first feature chunk.
  virtual void addLcmsAssignments(std::wstring const& taskId, std::vector<LcmsAssignment> const& assignments) = 0;
  /// The calibration result of an analysis.
  virtual void addCalibrationResult(std::wstring const& taskId, common::calibration::CalibrationResult const& result) = 0;

protected:
  ILcmsResultService() = default;
  ILcmsResultService(ILcmsResultService const&) = default;
  ILcmsResultService& operator=(ILcmsResultService const&) = default;
};

}  // namespace qarn::pelorin::processing::medivar::zvx
