#pragma once

#include "tdf_reader_pool.hpp"

#include <io/mavo/algorithms/tims_quelf_input_algo.hpp>

#include <tims-data-reader/normalization_type.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <datastructures/peak_width_estimator.hpp>

#include <oneapi/tbb/task_group.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace qarn::io::mavo {

/// The part of reading one QUELF item that needs no cursor of the precursor tables: decoding and
/// summing the precursor's frames over a scan range, peak picking the summed profile on its
/// occupied index runs, converting the peaks to m/z and giving them widths. Several of them run
/// at the same time on the task pool, each with a frame-store reader of its own (kept for reuse),
/// while the sequential reader walks on; their items are taken in the order the reader gave them.
class QuelfPeakListJobs {
public:
  /// What one item needs, taken from the sequential reader.
  struct Request {
    std::vector<unsigned long> frameIds;
    std::uint32_t scanBegin = 0;
    std::uint32_t scanEnd = 0;
    qarn::io::tims::NormalizationType normalization = qarn::io::tims::NormalizationType::Default;
    qarn::calibration::ICalibrationTransformatorConstPtr transformator;  ///< m/z of the parent frame
    qarn::algorithm::PrecursorInfo precursor;
  };

  /// One item in the making.
  class Job {
  public:
    explicit Job(Request request) : request_(std::move(request)) {}
    Job(Job const&) = delete;
    Job& operator=(Job const&) = delete;
    ~Job();

    /// Waits for the job (taking part in the pool's work meanwhile). False when it never ran
    /// because the run was cancelled. Rethrows the job's failure.
    bool finish();
    /// The item, after finish() returned true.
    TimsQuelfInputAlgo::QuelfData& data() { return data_; }

  private:
    friend class QuelfPeakListJobs;
    Request request_;
    TimsQuelfInputAlgo::QuelfData data_;
    std::exception_ptr failure_;
    std::atomic<bool> ran_{false};
    tbb::task_group group_;
  };

  /// Jobs on the frame store of `folder`; the summed-profile peak finder with `resolution`, areas
  /// or heights as intensities, peak widths from `widths`.
  QuelfPeakListJobs(std::string folder, double resolution, bool useArea, qarn::algorithm::PeakWidthEstimator widths);
  ~QuelfPeakListJobs();
  QuelfPeakListJobs(QuelfPeakListJobs const&) = delete;
  QuelfPeakListJobs& operator=(QuelfPeakListJobs const&) = delete;

  /// Starts a job on the task pool. The caller waits for every job it started (Job::finish)
  /// before this object goes.
  std::shared_ptr<Job> start(Request request);

  /// The work of one job on the calling thread (also used by tests to compare with the reader).
  void run(Job& job);

private:
  double resolution_;
  bool useArea_;
  qarn::algorithm::PeakWidthEstimator widths_;
  TdfReaderPool readers_;
};

}  // namespace qarn::io::mavo
