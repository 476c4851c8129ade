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

  /// One item in the making. Whoever claims it first runs it: a pool task, or finish() when no
  /// pool thread has taken it yet.
  class Job {
  public:
    Job(QuelfPeakListJobs& owner, Request request) : owner_(owner), request_(std::move(request)) {}
    Job(Job const&) = delete;
    Job& operator=(Job const&) = delete;

    /// Runs the job on the calling thread when no pool thread has started it, else waits until
    /// it is done; the caller takes no other work of the pool meanwhile, so that it goes on with
    /// its own as soon as the item is there. False when it never ran because the run was
    /// cancelled. Rethrows the job's failure.
    bool finish();
    /// The item, after finish() returned true.
    TimsQuelfInputAlgo::QuelfData& data() { return data_; }
    /// The item is no longer wanted: a pool task that has not started it yet skips it.
    void abandon() { claim(); }

  private:
    friend class QuelfPeakListJobs;
    /// True for the one caller that is to run the job.
    bool claim() { return !claimed_.exchange(true, std::memory_order_acq_rel); }
    /// Runs the job here (its failure kept for finish()) and marks it done.
    void execute();
    void markDone();

    QuelfPeakListJobs& owner_;
    Request request_;
    TimsQuelfInputAlgo::QuelfData data_;
    std::exception_ptr failure_;
    bool ran_ = false;  ///< written before done_ is set
    std::atomic<bool> claimed_{false};
    std::atomic<bool> done_{false};
  };

  /// Jobs on the frame store of `folder`; the summed-profile peak finder with `resolution`, areas
  /// or heights as intensities, peak widths from `widths`.
  QuelfPeakListJobs(std::string folder, double resolution, bool useArea, qarn::algorithm::PeakWidthEstimator widths);
  ~QuelfPeakListJobs();
  QuelfPeakListJobs(QuelfPeakListJobs const&) = delete;
  QuelfPeakListJobs& operator=(QuelfPeakListJobs const&) = delete;

  /// Starts a job on the task pool. Jobs not finished when this object goes are cancelled
  /// (those under way complete first).
  std::shared_ptr<Job> start(Request request);

  /// The work of one job on the calling thread (also used by tests to compare with the reader).
  void run(Job& job);

private:
  double resolution_;
  bool useArea_;
  qarn::algorithm::PeakWidthEstimator widths_;
  TdfReaderPool readers_;
  /// The context of the jobs' tasks: it takes part in the cancellation of the work that started
  /// the first job (the run), as a task group of each job's own would.
  tbb::task_group_context context_;
  /// The pool tasks of all jobs; declared last, so that the destructor waits for them while the
  /// readers are still there.
  tbb::task_group tasks_{context_};
};

}  // namespace qarn::io::mavo
