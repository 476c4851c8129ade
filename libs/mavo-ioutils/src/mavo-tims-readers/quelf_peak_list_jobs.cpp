#include "quelf_peak_list_jobs.hpp"

#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>
#include <tims-data-reader/read_frame.hpp>
#include <tims-data-reader/tdf_reader.hpp>

#include <process-frames/new_spf.hpp>
#include <process-frames/occupied_profile.hpp>

#include <algorithm>
#include <utility>

namespace qarn::io::mavo {

namespace {

using Frame = qarn::algorithm::DataFrame<int, int>;

/// The buffers of one pool thread, reused by every job that runs on it (a job never waits, so
/// no other job can start on the same thread while one uses them).
struct Workspace {
  Frame summed;
  Frame scratch;
  qarn::io::tims::ScanStaging staging;
  qarn::algorithm::OccupiedProfile<int> profile;
};

}  // namespace

bool QuelfPeakListJobs::Job::finish() {
  if (claim()) {
    // No pool thread has taken the job: this thread runs it rather than wait for one to do so,
    // unless the run was cancelled (then the pool has dropped its task).
    if (owner_.context_.is_group_execution_cancelled()) {
      markDone();
      return false;
    }
    execute();
  } else {
    done_.wait(false, std::memory_order_acquire);
  }
  if (!ran_) return false;
  if (failure_) std::rethrow_exception(failure_);
  return true;
}

void QuelfPeakListJobs::Job::execute() {
  try {
    owner_.run(*this);
  } catch (...) {
    failure_ = std::current_exception();
  }
  ran_ = true;
  markDone();
}

void QuelfPeakListJobs::Job::markDone() {
  done_.store(true, std::memory_order_release);
  done_.notify_all();
}

QuelfPeakListJobs::QuelfPeakListJobs(std::string folder, double resolution, bool useArea,
                                     qarn::algorithm::PeakWidthEstimator widths)
    : resolution_(resolution), useArea_(useArea), widths_(widths), readers_(std::move(folder)) {}

QuelfPeakListJobs::~QuelfPeakListJobs() {
  // The items still planned are no longer wanted; tasks under way must end before the readers go.
  tasks_.cancel();
  tasks_.wait();
}

std::shared_ptr<QuelfPeakListJobs::Job> QuelfPeakListJobs::start(Request request) {
  auto job = std::make_shared<Job>(*this, std::move(request));
  // The task keeps the job alive: its item may have been abandoned before the task runs.
  tasks_.run([job] {
    if (job->claim()) job->execute();
  });
  return job;
}

void QuelfPeakListJobs::run(Job& job) {
  static thread_local Workspace workspace;
  Request const& request = job.request_;
  {
    auto reader = readers_.borrow();
    try {
      qarn::io::tims::sumQuelfFrames(*reader, request.frameIds, request.scanBegin, request.scanEnd, request.normalization,
                                     workspace.summed, workspace.scratch, workspace.staging);
    } catch (...) {
      reader.release();  // a reader whose decoding failed is not reused
      throw;
    }
  }

  auto finder = qarn::algorithm::NewSPF<std::vector<int>>::fromTransformator(*request.transformator, resolution_);
  workspace.profile.project(workspace.summed);
  std::vector<double> positions;
  std::vector<float> heights;
  std::vector<float> areas;
  finder.detectPeaksInRuns(workspace.profile,
                           qarn::algorithm::PeakDetectionForDataFrames<Frame, float>::detectPeaks(0.0f, positions, heights, areas));
  std::vector<float> intensities = useArea_ ? std::move(areas) : std::move(heights);
  request.transformator->DIndexToMass(positions);
  std::vector<double> widths(positions.size());
  std::transform(positions.begin(), positions.end(), widths.begin(),
                 [&](double mz) { return widths_.getEstimatedPeakWidthInDa(mz); });
  job.data_.peaklist.setColumnVectors(std::move(positions), std::move(intensities), std::move(widths));
  job.data_.precursor = request.precursor;
}

}  // namespace qarn::io::mavo
