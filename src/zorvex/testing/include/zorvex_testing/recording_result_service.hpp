#pragma once

// A result service for tests: records every call with its task id and a copy of what it was
// handed, can be told to fail at a chosen call, and is installed as the factory's service for the
// life of a ScopedResultService.
#include <pelorin/features_chunk.hpp>
#include <pelorin/i_lcms_result_service.hpp>
#include <pelorin/msn_chunk.hpp>
#include <pelorin/result_service_factory.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zorvex_testing {

namespace medivar = qarn::pelorin::processing::medivar;

class RecordingResultService : public medivar::zvx::ILcmsResultService {
public:
  /// One call: the operation's name and the task id it was given.
  struct Call {
    std::string operation;
    std::wstring taskId;
    friend bool operator==(Call const&, Call const&) = default;
  };

  /// The `nth` call (from 1) of `operation` throws std::runtime_error `message` after recording
  /// the call but before keeping its payload.
  void failAt(std::string const& operation, std::size_t nth, std::string message = "result service unavailable") {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_[operation] = {nth, std::move(message)};
  }

  void announceResult(std::wstring const& taskId) override { record("announceResult", taskId); }
  void addFeaturesChunk(std::wstring const& taskId, medivar::zvx::FeaturesChunk& chunk) override {
    std::lock_guard<std::mutex> lock(mutex_);
    recordLocked("addFeaturesChunk", taskId);
    featureChunks_.push_back(chunk);
  }
  void addMsNChunk(std::wstring const& taskId, medivar::common::features::MsNChunk const& chunk) override {
    std::lock_guard<std::mutex> lock(mutex_);
    recordLocked("addMsNChunk", taskId);
    msnChunks_.push_back(chunk);
  }
  void addLcmsAssignments(std::wstring const& taskId, std::vector<medivar::zvx::LcmsAssignment> const& assignments) override {
    std::lock_guard<std::mutex> lock(mutex_);
    recordLocked("addLcmsAssignments", taskId);
    assignments_.push_back(assignments);
  }
  void addCalibrationResult(std::wstring const& taskId, medivar::common::calibration::CalibrationResult const& result) override {
    std::lock_guard<std::mutex> lock(mutex_);
    recordLocked("addCalibrationResult", taskId);
    calibrationResults_.push_back(result);
  }

  std::vector<Call> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  /// The operation names of the calls, in call order.
  std::vector<std::string> operations() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> names;
    for (auto const& call : calls_) names.push_back(call.operation);
    return names;
  }
  std::vector<medivar::zvx::FeaturesChunk> featureChunks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return featureChunks_;
  }
  std::vector<medivar::common::features::MsNChunk> msnChunks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return msnChunks_;
  }
  std::vector<std::vector<medivar::zvx::LcmsAssignment>> assignments() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return assignments_;
  }
  std::vector<medivar::common::calibration::CalibrationResult> calibrationResults() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calibrationResults_;
  }

protected:
  void record(std::string const& operation, std::wstring const& taskId) {
    std::lock_guard<std::mutex> lock(mutex_);
    recordLocked(operation, taskId);
  }
  /// Records the call; throws when it is the one to fail. The caller holds `mutex_`.
  void recordLocked(std::string const& operation, std::wstring const& taskId) {
    calls_.push_back({operation, taskId});
    std::size_t const n = ++counts_[operation];
    auto const failure = failures_.find(operation);
    if (failure != failures_.end() && failure->second.first == n) throw std::runtime_error(failure->second.second);
  }

  mutable std::mutex mutex_;

private:
  std::vector<Call> calls_;
  std::map<std::string, std::size_t> counts_;
  std::map<std::string, std::pair<std::size_t, std::string>> failures_;
  std::vector<medivar::zvx::FeaturesChunk> featureChunks_;
  std::vector<medivar::common::features::MsNChunk> msnChunks_;
  std::vector<std::vector<medivar::zvx::LcmsAssignment>> assignments_;
  std::vector<medivar::common::calibration::CalibrationResult> calibrationResults_;
};

/// While it lives, the factory hands out `service` (none when it is empty) and counts its calls;
/// afterwards the factory installed before is back.
class ScopedResultService {
public:
  explicit ScopedResultService(std::shared_ptr<medivar::zvx::ILcmsResultService> service)
      : state_(std::make_shared<State>()) {
    state_->service = std::move(service);
    previous_ = medivar::zvx::installZorvexLcmsResultServiceFactory([state = state_] {
      ++state->factoryCalls;
      return state->service;
    });
  }
  ScopedResultService(ScopedResultService const&) = delete;
  ScopedResultService& operator=(ScopedResultService const&) = delete;
  ~ScopedResultService() { medivar::zvx::installZorvexLcmsResultServiceFactory(std::move(previous_)); }

  std::size_t factoryCalls() const { return state_->factoryCalls.load(); }

private:
  struct State {
    std::shared_ptr<medivar::zvx::ILcmsResultService> service;
    std::atomic<std::size_t> factoryCalls{0};
  };
  std::shared_ptr<State> state_;
  medivar::zvx::ResultServiceFactory previous_;
};

}  // namespace zorvex_testing
