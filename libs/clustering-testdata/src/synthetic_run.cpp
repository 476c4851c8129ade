/*
 * Plants features with random properties, then renders them frame by frame into scans of peaks.
 * For each frame, the features within reach leave jittered isotope peaks, noise is added to each
 * scan, and the scans are sorted and turned into columns. One random engine serves planting,
 * jitter and noise in turn, so adding, dropping or moving a draw changes what is generated after
 * it. Origins are stored flat in table order, and the scan starts recorded beside them let
 * originOf() find a peak's entry.
 */
#include <clustering-testdata/synthetic_run.hpp>

#include <clustering-testdata/isotope_envelope.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <stdexcept>

namespace qarn::testdata {

namespace {

// At the cut a profile is down to about 0.0022 of its apex. An apex of 30000 still gives about 65
// there, so for strong features this limit, not a detection floor of 10, sets the extent.
constexpr double kReach = 3.5;  // profiles are cut at 3.5 standard deviations

// Each draw builds its own distribution, so no state but the engine's carries over between calls.
class Random {
public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(engine_); }
  double normal() { return std::normal_distribution<double>(0.0, 1.0)(engine_); }
  double exponential(double mean) { return std::exponential_distribution<double>(1.0 / mean)(engine_); }
  std::size_t poisson(double mean) {
    // The standard distribution needs a positive mean; a mean of 0 gives no peaks and uses no
    // draw.
    return mean > 0 ? static_cast<std::size_t>(std::poisson_distribution<long>(mean)(engine_)) : 0;
  }
  int charge() {
    double const u = uniform(0.0, 1.0);
    // Charges 1, 2, 3 and 4 come up with probability 0.1, 0.5, 0.3 and 0.1; u = 0.7 gives 3.
    return u < 0.1 ? 1 : (u < 0.6 ? 2 : (u < 0.9 ? 3 : 4));
  }

private:
  std::mt19937_64 engine_;
};

struct Generator {
  RunSpec const& spec;
  Random random;
  std::vector<SyntheticFeature> features;

  double logUniformIntensity() {
    // Uniform in the logarithm: with the default range of 300 to 30000, about as many features
    // fall below 3000 as above.
    return spec.detectionFloor * std::exp(random.uniform(std::log(spec.intensityLow), std::log(spec.intensityHigh)));
  }

  void add(FeatureKind kind, double monoMz, int charge, double apexFrame, double apexMobility,
                        double intensity) {
    SyntheticFeature f;
    // The id is the position in `features`, and PeakOrigin refers to a feature by it.
    f.id = static_cast<std::uint32_t>(features.size());
    f.kind = kind;
    f.monoMz = monoMz;
    f.charge = charge;
    f.apexFrame = apexFrame;
    f.rtSigma = random.uniform(spec.rtSigmaMin, spec.rtSigmaMax);
    f.apexMobility = apexMobility;
    f.mobilitySigma = random.uniform(spec.mobilitySigmaMin, spec.mobilitySigmaMax);
    f.apexIntensity = intensity;
    // Converts m/z to neutral mass: 901.00728 at charge 2 is 1800 Da.
    f.isotopeShares = isotopeEnvelope((monoMz - kProton) * charge);
    features.push_back(f);
  }

  // Leaves room for the envelope, whose eighth and last possible isotope lies about 7.02 / charge
  // above the first.
  double randomMz(int charge) { return random.uniform(spec.mzLow, spec.mzHigh - 8.0 / charge); }
  double randomFrame() { return random.uniform(0.0, static_cast<double>(spec.frames) - 1.0); }
  // The margin of 0.05 holds a whole mobility profile at the default widths: 3.5 * 0.008 is 0.028.
  double randomMobility() { return random.uniform(spec.mobilityLow + 0.05, spec.mobilityHigh - 0.05); }

  // Every random draw is sequenced on its own line: the order of argument evaluation is not.
  void plant() {
    for (std::size_t i = 0; i < spec.plainFeatures; ++i) {
      int const z = random.charge();
      double const mz = randomMz(z);
      double const frame = randomFrame();
      double const mobility = randomMobility();
      double const intensity = logUniformIntensity();
      add(FeatureKind::Plain, mz, z, frame, mobility, intensity);
    }
    for (std::size_t i = 0; i < spec.mobilityTwinPairs; ++i) {
      int const z = random.charge();
      double const mz = randomMz(z);
      double const frame = randomFrame();
      // The wider upper margin makes room for the second twin, which lies up to 0.04 higher.
      double const mobility = random.uniform(spec.mobilityLow + 0.05, spec.mobilityHigh - 0.1);
      double const intensity = logUniformIntensity();
      add(FeatureKind::MobilityTwin, mz, z, frame, mobility, intensity);
      double const mz2 = mz * (1 + random.uniform(-3e-6, 3e-6));
      double const frame2 = frame + random.uniform(-0.5, 0.5);
      double const mobility2 = mobility + random.uniform(0.02, 0.04);
      double const intensity2 = logUniformIntensity();
      add(FeatureKind::MobilityTwin, mz2, z, frame2, mobility2, intensity2);
    }
    // At charges 1 and 2 the isotopes lie 1.003 and 0.502 apart, so every second isotope of the
    // higher charge falls almost on one of the lower.
    for (std::size_t i = 0; i < spec.interleavedPairs; ++i) {
      int const z = random.uniform(0.0, 1.0) < 0.5 ? 1 : 2;
      double const mz = randomMz(2 * z);
      double const frame = randomFrame();
      double const mobility = randomMobility();
      double const intensity = logUniformIntensity();
      add(FeatureKind::Interleaved, mz, z, frame, mobility, intensity);
      double const mz2 = mz * (1 + random.uniform(-1e-6, 1e-6));
      double const frame2 = frame + random.uniform(-0.5, 0.5);
      double const mobility2 = std::clamp(mobility + random.uniform(-0.02, 0.02), spec.mobilityLow + 0.03,
                                          spec.mobilityHigh - 0.03);
      double const intensity2 = logUniformIntensity();
      add(FeatureKind::Interleaved, mz2, 2 * z, frame2, mobility2, intensity2);
    }
    for (std::size_t i = 0; i < spec.weakFeatures; ++i) {
      int const z = random.charge();
      double const mz = randomMz(z);
      double const frame = randomFrame();
      double const mobility = randomMobility();
      // An apex of only 3 to 5 times the floor loses its minor isotopes: at 3 times, shares below
      // about a third are not reported.
      double const intensity = spec.detectionFloor * random.uniform(3.0, 5.0);
      add(FeatureKind::Weak, mz, z, frame, mobility, intensity);
    }
    for (std::size_t c = 0; c < spec.denseCrowds; ++c) {
      double const centre = random.uniform(spec.mzLow + 1.0, spec.mzHigh - 9.0);
      double const centreFrame = randomFrame();
      for (std::size_t i = 0; i < spec.denseCrowdSize; ++i) {
        int const z = random.charge();
        double const mz = centre + random.uniform(-0.5, 0.5);
        // The apex may fall before the first frame or after the last; only the part of the profile
        // inside the run is rendered.
        double const frame = centreFrame + random.uniform(-3.0, 3.0);
        double const mobility = randomMobility();
        double const intensity = logUniformIntensity();
        add(FeatureKind::Dense, mz, z, frame, mobility, intensity);
      }
    }
    for (std::size_t i = 0; i < spec.mzNeighbourPairs; ++i) {
      int const z = random.charge();
      double const mz = randomMz(z);
      double const frame = randomFrame();
      double const mobility = randomMobility();
      double const intensity = logUniformIntensity();
      add(FeatureKind::MzNeighbour, mz, z, frame, mobility, intensity);
      double const frame2 = frame + random.uniform(-0.5, 0.5);
      double const mobility2 = randomMobility();
      double const intensity2 = logUniformIntensity();
      add(FeatureKind::MzNeighbour, mz + spec.mzNeighbourGap, z, frame2, mobility2, intensity2);
    }
  }
};

// Carries the origin with the peak, so sorting a scan cannot separate them.
struct TmpPeak {
  double mz;
  float intensity;
  PeakOrigin origin;
};

}  // namespace

std::string toString(FeatureKind kind) {
  switch (kind) {
    case FeatureKind::Plain: return "plain";
    case FeatureKind::MobilityTwin: return "mobility-twin";
    case FeatureKind::Interleaved: return "interleaved";
    case FeatureKind::Weak: return "weak";
    case FeatureKind::Dense: return "dense";
    case FeatureKind::MzNeighbour: return "mz-neighbour";
  }
  return "unknown";
}

double SyntheticFeature::isotopeMz(std::size_t k) const {
  return monoMz + static_cast<double>(k) * kIsotopeSpacing / charge;
}

PeakOrigin SyntheticRun::originOf(std::size_t frame, double mobility, double mz) const {
  if (origins.empty()) throw std::out_of_range("SyntheticRun::originOf: origins were not kept");
  auto const& frames = table.getColumn<algorithm::tags::Frame>();
  if (frame >= frames.size()) throw std::out_of_range("SyntheticRun::originOf: no such frame");
  auto const& mobilities = frames[frame].getColumn<algorithm::tags::Mobility>();
  auto const& lists = frames[frame].getColumn<algorithm::tags::Peaklist>();
  for (std::size_t s = 0; s < mobilities.size(); ++s) {
    // Exact comparison with a stored float: pass a value from scanMobilities, as the double 0.9
    // does not equal 0.9f.
    if (static_cast<double>(mobilities[s]) != mobility) continue;
    auto const& mzs = lists[s].getColumn<algorithm::tags::MZ>();
    auto const it = std::lower_bound(mzs.begin(), mzs.end(), mz);
    if (it == mzs.end() || *it != mz) break;
    // Scan starts are laid out frame by frame: with 200 scans, scan 5 of frame 2 is entry 405.
    return origins[scanStart_[frame * scanMobilities.size() + s] + static_cast<std::size_t>(it - mzs.begin())];
  }
  throw std::out_of_range("SyntheticRun::originOf: no such peak");
}

SyntheticRun makeSyntheticRun(RunSpec const& spec) {
  // The mobility step divides by scans - 1.
  if (spec.scans < 2) throw std::invalid_argument("makeSyntheticRun: at least two scans per frame");
  Generator generator{spec, Random(spec.seed), {}};
  generator.plant();
  // The same engine goes on after planting, so changing the planted features also changes jitter
  // and noise.
  Random& random = generator.random;

  SyntheticRun run;
  run.features = std::move(generator.features);
  double const step = (static_cast<double>(spec.mobilityHigh) - spec.mobilityLow) / static_cast<double>(spec.scans - 1);
  run.scanMobilities.resize(spec.scans);
  for (std::size_t s = 0; s < spec.scans; ++s)
    run.scanMobilities[s] = static_cast<float>(spec.mobilityHigh - step * static_cast<double>(s));

  std::vector<std::uint64_t> indexRt(spec.frames);
  std::vector<float> rt(spec.frames);
  std::vector<FrameScans> frames(spec.frames);
  std::vector<std::vector<TmpPeak>> perScan(spec.scans);
  if (spec.keepOrigins) run.scanStart_.reserve(spec.frames * spec.scans + 1);

  for (std::size_t f = 0; f < spec.frames; ++f) {
    for (auto& scan : perScan) scan.clear();
    double const frame = static_cast<double>(f);
    for (auto const& feature : run.features) {
      double const dt = (frame - feature.apexFrame) / feature.rtSigma;
      if (std::fabs(dt) > kReach) continue;
      double const elution = gaussianProfile(frame, feature.apexFrame, feature.rtSigma);
      double const top = feature.apexMobility + kReach * feature.mobilitySigma;
      double const bottom = feature.apexMobility - kReach * feature.mobilitySigma;
      // Mobility falls as the scan number rises, so the upper end of the profile gives the first
      // scan. With the default grid, apex 1.05 and sigma 0.004 give scans 97 to 102. A profile
      // outside the grid leaves first above last, and the loop does not run.
      double const firstScan = std::max(0.0, std::ceil((spec.mobilityHigh - top) / step));
      double const lastScan = std::min(static_cast<double>(spec.scans - 1), std::floor((spec.mobilityHigh - bottom) / step));
      for (double s = firstScan; s <= lastScan; s += 1.0) {
        std::size_t const scan = static_cast<std::size_t>(s);
        double const shape = feature.apexIntensity * elution *
                             gaussianProfile(run.scanMobilities[scan], feature.apexMobility, feature.mobilitySigma);
        for (std::size_t k = 0; k < feature.isotopeShares.size(); ++k) {
          double const intensity = shape * feature.isotopeShares[k] * (1 + spec.intensityJitter * random.normal());
          double const mz = feature.isotopeMz(k) * (1 + 1e-6 * spec.mzJitterPpm * random.normal());
          // Tested after the jitter, so a peak of 9.8 can still pass a floor of 10. Both draws
          // come first, so a dropped peak uses as many as a reported one.
          if (intensity < spec.detectionFloor) continue;
          perScan[scan].push_back(
              TmpPeak{mz, static_cast<float>(intensity), PeakOrigin{static_cast<std::int32_t>(feature.id), static_cast<std::int16_t>(k)}});
        }
      }
    }
    for (auto& scan : perScan) {
      std::size_t const noise = random.poisson(spec.noisePerScan);
      for (std::size_t i = 0; i < noise; ++i) {
        double const mz = random.uniform(spec.mzLow, spec.mzHigh);
        double const intensity = spec.detectionFloor + random.exponential(spec.noiseIntensityMean);
        // Starting at the floor means that no noise peak needs the detection test.
        scan.push_back(TmpPeak{mz, static_cast<float>(intensity), PeakOrigin{}});
      }
      run.noisePeakCount += noise;
    }

    std::vector<float> mobility(spec.scans);
    std::vector<ScanPeaks> lists(spec.scans);
    for (std::size_t s = 0; s < spec.scans; ++s) {
      auto& scan = perScan[s];
      // originOf() searches each scan by bisection and needs this order.
      std::sort(scan.begin(), scan.end(), [](TmpPeak const& a, TmpPeak const& b) { return a.mz < b.mz; });
      std::vector<double> mz(scan.size());
      std::vector<float> intensity(scan.size());
      // Taken before the scan's origins are appended; an empty scan repeats the start of the next
      // one.
      if (spec.keepOrigins) run.scanStart_.push_back(run.origins.size());
      for (std::size_t i = 0; i < scan.size(); ++i) {
        mz[i] = scan[i].mz;
        intensity[i] = scan[i].intensity;
        if (spec.keepOrigins) run.origins.push_back(scan[i].origin);
      }
      run.peakCount += scan.size();
      // Empty scans are kept, so row s is the same scan in every frame.
      mobility[s] = run.scanMobilities[s];
      lists[s] = ScanPeaks(std::move(mz), std::move(intensity));
    }
    indexRt[f] = f + 1;
    rt[f] = spec.secondsPerFrame * static_cast<float>(f);
    frames[f] = FrameScans(std::move(mobility), std::move(lists));
  }
  // Closing entry: the end of the last scan.
  if (spec.keepOrigins) run.scanStart_.push_back(run.origins.size());
  run.table = FrameTable(std::move(indexRt), std::move(rt), std::move(frames));
  return run;
}

}  // namespace qarn::testdata
