#include <denoising/lcms_parallel_denoising.hpp>

#include <denoising/isolated_peaks.hpp>

#include <datastructures/tags.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_group.h>

#include <algorithm>
#include <span>
#include <utility>

namespace qarn::algorithm {

namespace {

std::span<double const> mzOf(Peaklist const& table) {
  auto const& column = table.getColumn<tags::MZ>();
  return {column.data(), column.size()};
}

/// The rows source[rowAt(0)], ..., source[rowAt(count - 1)] as a new table, column by column.
template <class RowAt>
Peaklist gatherRows(Peaklist const& source, std::size_t count, RowAt const& rowAt) {
  auto const& mz = source.getColumn<tags::MZ>();
  auto const& index = source.getColumn<tags::Index>();
  auto const& intensity = source.getColumn<tags::Intensity>();
  std::vector<double> outMz;
  std::vector<double> outIndex;
  std::vector<float> outIntensity;
  outMz.reserve(count);
  outIndex.reserve(count);
  outIntensity.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t const row = rowAt(i);
    outMz.push_back(mz[row]);
    outIndex.push_back(index[row]);
    outIntensity.push_back(intensity[row]);
  }
  return Peaklist(std::move(outMz), std::move(outIndex), std::move(outIntensity));
}

template <class Body>
void forEachIndex(std::size_t count, Body const& body) {
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1), [&](tbb::blocked_range<std::size_t> const& range) {
    for (std::size_t i = range.begin(); i != range.end(); ++i) body(i);
  });
}

}  // namespace

/// The batch that runs while the next one is read, and the buffers of each worker thread, kept
/// from batch to batch.
struct LcmsParallelDenoising::Workspaces {
  tbb::task_group running;
  struct Local {
    PeakTestWorkspace test;
    std::vector<std::span<double const>> neighbors;
    std::vector<std::size_t> notIsolated;
    std::vector<std::size_t> isolated;
  };
  tbb::enumerable_thread_specific<Local> perThread;
};

LcmsParallelDenoising::LcmsParallelDenoising(std::uint32_t nNeighborsOnEachSide, double nonRandomFactor,
                                             double intensityFactor, double isolationTolerance,
                                             std::vector<Peaklist>& peaklists, std::vector<float>& retentionTimes,
                                             std::vector<NoiseIntensityDistributionProperties>& noise,
                                             std::size_t batchSpectra)
    : n_(nNeighborsOnEachSide),
      nonRandomFactor_(nonRandomFactor),
      intensityFactor_(intensityFactor),
      isolationTolerance_(isolationTolerance),
      batchSpectra_(std::max<std::size_t>(batchSpectra, 1)),
      peaklistSink_(peaklists),
      retentionTimeSink_(retentionTimes),
      noiseSink_(noise),
      workspaces_(std::make_unique<Workspaces>()) {}

LcmsParallelDenoising::~LcmsParallelDenoising() {
  try {
    workspaces_->running.wait();
  } catch (...) {
    // The stream is given up (an error of its source unwinds past the denoiser); so is the batch.
  }
}

void LcmsParallelDenoising::initialize() {
  workspaces_->running.wait();
  incoming_.clear();
  window_.clear();
  first_ = 0;
  submitted_ = 0;
  keptListsPushed_ = 0;
  emitted_ = 0;
  noise_ = NoiseStatistics();
  actions_.clear();
  neighbors_.clear();
}

void LcmsParallelDenoising::submit(Peaklist&& peaklist, float retentionTime) {
  incoming_.emplace_back();
  incoming_.back().peaks = std::move(peaklist);
  incoming_.back().retentionTime = retentionTime;
  if (incoming_.size() < batchSpectra_) return;
  // The batch runs in the background while the caller reads the next one.
  planIncoming();
  workspaces_->running.run([this] { runPlanned(); });
}

void LcmsParallelDenoising::catchUp() {
  planIncoming();
  runPlanned();
}

// Waits for the batch in the background (which owns the window, the plan and the sinks while it
// runs) and plans the spectra submitted since.
void LcmsParallelDenoising::planIncoming() {
  workspaces_->running.wait();
  for (Slot& incoming : incoming_) {
    window_.push_back(std::move(incoming));
    ++submitted_;
    planSubmission();
  }
  incoming_.clear();
}

void LcmsParallelDenoising::finalProcessing() {
  catchUp();
  if (submitted_ > 0) {
    // The final steps run on their own: a spectrum tested again here must not change the kept
    // rows that isolation tests planned before read.
    std::uint64_t const newest = submitted_ - 1;
    std::uint64_t const pending = newest - emitted_;
    for (std::size_t position = static_cast<std::size_t>(pending) + 1; position-- > 0;) {
      if (newest > 2 * std::uint64_t{n_} + 1) {
        planTest1(position, true);
      } else {
        planEmission(Step::emitWhole, newest - position);
      }
    }
    runPlanned();
  }
  initialize();
}

// The streaming denoiser keeps the newest 3n + 1 spectra (position 0 the newest) and the kept
// rows of its newest 2n + 1 test-1 runs; the plan follows its case analysis on those sizes.
void LcmsParallelDenoising::planSubmission() {
  std::uint64_t const newest = submitted_ - 1;
  std::uint64_t const buffered = std::min<std::uint64_t>(submitted_, 3 * n_ + 1);
  if (buffered < 2 * n_ + 1) return;
  if (newest == 2 * n_) {
    for (std::size_t i = 0; i <= n_; ++i) planTest1(2 * n_ - i, false);
  } else {
    planTest1(n_, false);
  }
}

void LcmsParallelDenoising::planTest1(std::size_t position, bool emitDirectly) {
  std::uint64_t const newest = submitted_ - 1;
  std::size_t const buffered = static_cast<std::size_t>(std::min<std::uint64_t>(submitted_, 3 * n_ + 1));
  std::uint64_t const spectrum = newest - position;
  indicesForNeighbors(position, buffered, n_, positions_);
  actions_.push_back(Action{Step::test1, spectrum, neighbors_.size(), {}});
  for (std::size_t q : positions_) neighbors_.push_back(newest - q);
  ++keptListsPushed_;
  std::uint64_t const lists = std::min<std::uint64_t>(keptListsPushed_, 2 * n_ + 1);
  if (lists <= n_ || emitDirectly) {
    planEmission(Step::emitAfterTest1, spectrum);
  } else if (lists == 2 * n_ + 1) {
    planEmission(Step::emitAfterBothTests, newest - 2 * n_);
  }
}

void LcmsParallelDenoising::planEmission(Step step, std::uint64_t spectrum) {
  actions_.push_back(Action{step, spectrum, neighbors_.size(), {}});
  if (step == Step::emitAfterBothTests) {
    // Kept-row list q of the ring belongs to the test-1 run of spectrum (newest - n) - q, which
    // is spectrum - (q - n): the n spectra on either side.
    indicesForNeighbors(n_, 2 * n_ + 1, n_, positions_);
    for (std::size_t q : positions_) neighbors_.push_back(spectrum + n_ - q);
  }
  ++emitted_;
}

void LcmsParallelDenoising::runPlanned() {
  if (actions_.empty()) return;
  test1Actions_.clear();
  emitActions_.clear();
  for (std::size_t a = 0; a < actions_.size(); ++a) {
    (actions_[a].step == Step::test1 ? test1Actions_ : emitActions_).push_back(a);
  }
  std::size_t const tests = test1Actions_.size();
  std::size_t const nNeighbors = 2 * n_;
  if (verdicts_.size() < tests) verdicts_.resize(tests);
  if (samples_.size() < tests) samples_.resize(tests);
  comparable_.assign(tests, 0);
  thresholds_.assign(tests, 0.0);

  // The non-random verdicts, which read m/z columns only, and the noise samples they select.
  forEachIndex(tests, [&](std::size_t t) {
    auto& local = workspaces_->perThread.local();
    Action const& action = actions_[test1Actions_[t]];
    local.neighbors.clear();
    for (std::size_t j = 0; j < nNeighbors; ++j) local.neighbors.push_back(mzOf(slot(neighbors_[action.neighbors + j]).peaks));
    comparable_[t] = nonRandomPeakVerdicts(mzOf(slot(action.spectrum).peaks), local.neighbors, nonRandomFactor_,
                                           verdicts_[t], local.test, structuredReachPpm_)
                         ? 1
                         : 0;
    auto const& intensity = slot(action.spectrum).peaks.getColumn<tags::Intensity>();
    noiseSamplesOfRandomPeaks(std::span<std::uint8_t const>(verdicts_[t]),
                              std::span<float const>(intensity.data(), intensity.size()), samples_[t]);
  });

  // The noise chain in stream order: each test-1 run reads the threshold, then adds its samples;
  // each emission takes the record of the moment.
  std::size_t t = 0;
  for (Action& action : actions_) {
    if (action.step != Step::test1) {
      action.noise = noise_.properties();
      continue;
    }
    if (comparable_[t] != 0) {
      thresholds_[t] = noise_.quantileEstimate(2);
      for (double sample : samples_[t]) noise_.add(sample);
    }
    ++t;
  }

  forEachIndex(tests, [&](std::size_t k) {
    Slot& s = slot(actions_[test1Actions_[k]].spectrum);
    auto const& intensity = s.peaks.getColumn<tags::Intensity>();
    keptRowsOfTest1(std::span<std::uint8_t const>(verdicts_[k]), comparable_[k] != 0,
                    std::span<float const>(intensity.data(), intensity.size()), intensityFactor_, thresholds_[k],
                    s.kept);
    auto const& mz = s.peaks.getColumn<tags::MZ>();
    s.keptMz.clear();
    s.keptMz.reserve(s.kept.size());
    for (std::size_t row : s.kept) s.keptMz.push_back(mz[row]);
  });

  std::size_t const base = peaklistSink_.size();
  peaklistSink_.resize(base + emitActions_.size());
  for (std::size_t a : emitActions_) {
    retentionTimeSink_.push_back(slot(actions_[a].spectrum).retentionTime);
    noiseSink_.push_back(actions_[a].noise);
  }
  forEachIndex(emitActions_.size(), [&](std::size_t e) {
    Action const& action = actions_[emitActions_[e]];
    Slot const& s = slot(action.spectrum);
    Peaklist& out = peaklistSink_[base + e];
    switch (action.step) {
      case Step::emitAfterTest1:
        out = gatherRows(s.peaks, s.kept.size(), [&s](std::size_t i) { return s.kept[i]; });
        break;
      case Step::emitAfterBothTests: {
        auto& local = workspaces_->perThread.local();
        local.neighbors.clear();
        for (std::size_t j = 0; j < nNeighbors; ++j) {
          auto const& mz = slot(neighbors_[action.neighbors + j]).keptMz;
          local.neighbors.emplace_back(mz.data(), mz.size());
        }
        indicesOfIsolatedPeaks(std::span<double const>(s.keptMz.data(), s.keptMz.size()), local.neighbors,
                               isolationTolerance_, local.notIsolated, local.isolated, local.test.cursors);
        auto const& notIsolated = local.notIsolated;
        out = gatherRows(s.peaks, notIsolated.size(), [&s, &notIsolated](std::size_t i) { return s.kept[notIsolated[i]]; });
        break;
      }
      case Step::emitWhole:
        out = s.peaks;
        break;
      case Step::test1:
        break;
    }
  });

  actions_.clear();
  neighbors_.clear();
  dropUnneeded();
}

// Later steps read spectra from n before the first one not emitted yet (its test-1 and
// isolation-test neighbours) onwards.
void LcmsParallelDenoising::dropUnneeded() {
  std::uint64_t const keep = emitted_ > n_ ? emitted_ - n_ : 0;
  while (first_ < keep && !window_.empty()) {
    window_.pop_front();
    ++first_;
  }
}

}  // namespace qarn::algorithm
