#pragma once

#include <datastructures/lcms_map.hpp>
#include <denoising/noise_intensity_distribution_properties.hpp>
#include <denoising/noise_statistics.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace qarn::algorithm {

/// The LC-MS online denoiser of LCMSOnlineDenoising<Peaklist, float, ...> on the cores of the
/// current task arena, with the same emissions: the same reduced peak tables, retention times
/// and noise records, in the same order, bit for bit.
///
/// It plans, for every submitted spectrum, the steps the streaming denoiser takes at that point
/// (test 1 of a spectrum against a given neighbour set, an emission after test 1 only, after the
/// isolation test, or of the whole spectrum), and runs the planned steps of a batch of spectra
/// together: the non-random verdicts of test 1 (which depend on m/z columns only) and the noise
/// samples they select for all spectra of the batch at once, then the chain that reads the noise
/// threshold and adds the samples, one spectrum after the other in stream order, taking each
/// emission's noise record where the streaming denoiser takes it, then the kept rows of test 1,
/// the isolation tests and the emitted tables at once.
///
/// Outputs are appended to the three vectors given at construction; the caller reads them after
/// catchUp() or finalProcessing() (a batch may be running in the background before). One thread
/// at a time calls the members; they run parallel work inside (oneTBB). Memory: two batches and
/// 3n spectra before them.
class LcmsParallelDenoising {
public:
  /// Spectra submitted between two runs of the planned steps, unless catchUp() runs earlier; a
  /// batch runs in the background while the next one is submitted.
  static constexpr std::size_t kDefaultBatchSpectra = 96;

  LcmsParallelDenoising(std::uint32_t nNeighborsOnEachSide, double nonRandomFactor, double intensityFactor,
                        double isolationTolerance, std::vector<Peaklist>& peaklists, std::vector<float>& retentionTimes,
                        std::vector<NoiseIntensityDistributionProperties>& noise,
                        std::size_t batchSpectra = kDefaultBatchSpectra);
  ~LcmsParallelDenoising();
  LcmsParallelDenoising(LcmsParallelDenoising const&) = delete;
  LcmsParallelDenoising& operator=(LcmsParallelDenoising const&) = delete;

  /// Test 1 also takes a peak as non-random when its median nearest partner lies within `ppm`
  /// ppm (see nonRandomPeak); 0, the default, leaves the distance-ratio test alone. Set before
  /// the first submission.
  void setStructuredReachPpm(double ppm) { structuredReachPpm_ = ppm; }

  /// Forgets the stream and starts new noise statistics (the planned steps not run yet are
  /// dropped).
  void initialize();

  /// Adds one spectrum, taking over its columns.
  void submit(Peaklist&& peaklist, float retentionTime);

  /// Runs the planned steps: afterwards exactly the spectra are emitted that the streaming
  /// denoiser would have emitted after the same submissions.
  void catchUp();

  /// Emits every spectrum not emitted yet, oldest first, then initialize().
  void finalProcessing();

  /// Spectra emitted since the last initialize(), once catchUp() or finalProcessing() has run.
  std::uint64_t emittedSpectra() const { return emitted_; }

private:
  enum class Step : std::uint8_t { test1, emitAfterTest1, emitAfterBothTests, emitWhole };

  /// One planned step; `spectrum` is the running index, `neighbors` the first of the step's 2n
  /// running indices in neighbors_ (test 1: spectra; isolation test: spectra whose kept rows count).
  struct Action {
    Step step;
    std::uint64_t spectrum;
    std::size_t neighbors;
    NoiseIntensityDistributionProperties noise;
  };

  struct Slot {
    Peaklist peaks;
    float retentionTime = 0.0f;
    std::vector<std::size_t> kept;  // rows kept by the spectrum's latest test 1
    std::vector<double> keptMz;     // their m/z
  };

  struct Workspaces;

  /// The steps of the streaming denoiser after the submission of the newest spectrum.
  void planIncoming();
  void planSubmission();
  void planTest1(std::size_t position, bool emitDirectly);
  void planEmission(Step step, std::uint64_t spectrum);
  void runPlanned();
  void dropUnneeded();
  Slot& slot(std::uint64_t spectrum) { return window_[static_cast<std::size_t>(spectrum - first_)]; }

  std::size_t n_;
  double nonRandomFactor_;
  double structuredReachPpm_ = 0.0;
  double intensityFactor_;
  double isolationTolerance_;
  std::size_t batchSpectra_;
  std::vector<Peaklist>& peaklistSink_;
  std::vector<float>& retentionTimeSink_;
  std::vector<NoiseIntensityDistributionProperties>& noiseSink_;

  std::deque<Slot> window_;  // spectra first_, first_ + 1, ...
  std::uint64_t first_ = 0;
  std::uint64_t submitted_ = 0;
  std::uint64_t keptListsPushed_ = 0;  // test-1 runs planned since initialize()
  std::uint64_t emitted_ = 0;          // emissions planned since initialize()
  std::vector<Slot> incoming_;  // submitted, not planned yet
  NoiseStatistics noise_;

  std::vector<Action> actions_;
  std::vector<std::uint64_t> neighbors_;
  std::vector<std::size_t> positions_;
  std::vector<std::size_t> test1Actions_;
  std::vector<std::size_t> emitActions_;
  std::vector<std::vector<std::uint8_t>> verdicts_;  // per test-1 step of the batch, reused
  std::vector<std::vector<double>> samples_;          // the noise samples of each
  std::vector<std::uint8_t> comparable_;
  std::vector<double> thresholds_;
  std::unique_ptr<Workspaces> workspaces_;
};

}  // namespace qarn::algorithm
