/*
 * Generates reproducible tables of ion-mobility clusters by drawing features, giving each an
 * isotope envelope and sampling the Gaussian humps of its isotopes on the acquisition grid.
 * makeClusterTable runs a Generator that draws charge, m/z and humps, scales the humps per isotope
 * and passes the shape to makePeakList; shapes with enough peaks become rows, some followed by a
 * ghost copy. One engine seeded from the spec feeds all these draws, so adding, removing or
 * reordering a draw changes what is generated after it. humpImage renders the same hump sum
 * without noise.
 */
#include <deisotoping-testdata/cluster_table.hpp>

#include <clustering-testdata/isotope_envelope.hpp>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qarn::testdata {
namespace {

/// Profiles are cut at 3.5 standard deviations.
constexpr double kReach = 3.5;

// Holds the engine by reference, so that callers and makePeakList advance one common sequence. The
// distributions are built anew per call and carry no state from one draw to the next.
class Random {
public:
  explicit Random(std::mt19937_64& engine) : m_engine(engine) {}
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(m_engine); }
  double normal() { return std::normal_distribution<double>(0.0, 1.0)(m_engine); }
  int charge() {
    // Cumulative thresholds: 15 % charge 1, 50 % charge 2, 25 % charge 3 and 10 % charge 4.
    double const u = uniform(0.0, 1.0);
    return u < 0.15 ? 1 : (u < 0.65 ? 2 : (u < 0.9 ? 3 : 4));
  }

private:
  std::mt19937_64& m_engine;
};

/// The grid cells [first, last] within reach of every hump, clipped to the grid; empty (first >
/// last) when the humps lie beside it.
struct Extent {
  long firstFrame;
  long lastFrame;
  long firstScan;
  long lastScan;
};

Extent extentOf(std::vector<Hump> const& humps, AcquisitionGrid const& grid) {
  double lo = INFINITY, hi = -INFINITY, left = INFINITY, right = -INFINITY;
  for (Hump const& h : humps) {
    lo = std::min(lo, h.apexFrame - kReach * h.rtSigma);
    hi = std::max(hi, h.apexFrame + kReach * h.rtSigma);
    left = std::min(left, h.apexScan - kReach * h.scanSigma);
    right = std::max(right, h.apexScan + kReach * h.scanSigma);
  }
  // Cells of [0, n - 1]; a bound beyond the grid (or not finite) is clipped to it.
  auto const clip = [](double v, std::size_t n) {
    return static_cast<long>(std::clamp(v, 0.0, static_cast<double>(n) - 1.0));
  };
  Extent e{clip(std::ceil(lo), grid.frames), clip(std::floor(hi), grid.frames), clip(std::ceil(left), grid.scans),
           clip(std::floor(right), grid.scans)};
  // Humps wholly before the grid have both bounds clipped to cell 0, which would leave one cell.
  // An empty frame range is enough to skip the scans too, since the frame loop is the outer one.
  if (!(hi >= 0.0) || !(right >= 0.0)) e.lastFrame = e.firstFrame - 1;
  return e;
}

double profileAt(std::vector<Hump> const& humps, double frame, double scan) {
  double sum = 0.0;
  for (Hump const& h : humps)
    sum += h.apexIntensity * gaussianProfile(frame, h.apexFrame, h.rtSigma) * gaussianProfile(scan, h.apexScan, h.scanSigma);
  return sum;
}

struct Generator {
  explicit Generator(ClusterTableSpec const& s) : spec(s), engine(s.seed) {}

  ClusterTableSpec const& spec;
  std::mt19937_64 engine;
  // Binds to the engine above, which therefore has to be declared first.
  Random random{engine};
  ClusterTable out;

  // The median is hit at a normal draw of 0, where the exponential is 1; larger draws are cut at
  // the cap.
  double logNormal(double median, double cap) {
    return std::min(cap, median * std::exp(spec.sigmaLogSpread * random.normal()));
  }

  double paretoIntensity() {
    // Inverse-transform sampling of a Pareto law in units of the detection floor. The draw is
    // below 1, so 1 - u stays positive. With a tail of 2, u = 0.75 gives 0.25^(-1/2) = 2 times the
    // minimum.
    double const u = random.uniform(0.0, 1.0);
    double const x = spec.intensityMin * std::pow(1.0 - u, -1.0 / spec.intensityTail);
    return spec.noise.detectionFloor * std::min(x, spec.intensityMax);
  }

  /// The humps of a feature's most abundant isotope.
  std::vector<Hump> humps() {
    std::vector<Hump> result;
    Hump first;
    first.apexFrame = random.uniform(0.0, static_cast<double>(spec.grid.frames) - 1.0);
    first.apexScan = random.uniform(0.0, static_cast<double>(spec.grid.scans) - 1.0);
    first.rtSigma = logNormal(spec.rtSigmaMedian, spec.maxRtSigma);
    first.scanSigma = logNormal(spec.scanSigmaMedian, spec.maxScanSigma);
    first.apexIntensity = paretoIntensity();
    result.push_back(first);
    bool const humped = spec.maxHumps >= 2 && random.uniform(0.0, 1.0) < spec.humpedFraction;
    if (!humped) return result;
    // With maxHumps = 3 the truncated draw from [0, 2) adds 0 or 1, giving two or three humps.
    int const count = 2 + static_cast<int>(random.uniform(0.0, static_cast<double>(spec.maxHumps - 1)));
    for (int k = 1; k < count; ++k) {
      Hump const& previous = result.back();
      Hump next = previous;
      // Below 1 the hump moves in frame, from 2 up in scan, and between them in both. The factor
      // 0.7, about 1/sqrt(2), keeps the diagonal distance alike: 3 sigmas apart becomes 2.1 on
      // either axis, 2.97 together.
      double const axis = random.uniform(0.0, 3.0);
      double const apart = random.uniform(2.5, 4.0);
      double const sign = random.uniform(0.0, 1.0) < 0.5 ? -1.0 : 1.0;
      if (axis < 2.0) next.apexFrame += sign * apart * previous.rtSigma * (axis < 1.0 ? 1.0 : 0.7);
      if (axis >= 1.0) next.apexScan += sign * apart * previous.scanSigma * (axis < 2.0 ? 0.7 : 1.0);
      // Relative to the first hump, not the previous one, so the first stays the strongest and can
      // serve as the cluster's apex in add.
      next.apexIntensity = first.apexIntensity * random.uniform(0.3, 1.0);
      result.push_back(next);
    }
    return result;
  }

  /// Adds the cluster unless it has too few peaks; whether it was added.
  bool add(GeneratedCluster cluster) {
    cluster.shape.humps.erase(std::remove_if(cluster.shape.humps.begin(), cluster.shape.humps.end(),
                                             [](Hump const& h) { return !(h.apexIntensity > 0.0); }),
                              cluster.shape.humps.end());
    TimsInputPeakList peaks = makePeakList(cluster.shape, spec.grid, spec.noise, engine);
    // At least one peak is required even when minPeaks is 0, so a cluster without humps ends here.
    // The engine has advanced all the same.
    if (peaks.size() < std::max<std::size_t>(spec.minPeaks, 1)) return false;
    cluster.peaks = peaks.size();
    out.peakCount += peaks.size();
    Hump const apex = cluster.shape.humps.empty() ? Hump{} : cluster.shape.humps.front();
    // Table and clusters grow together, so this row number is also the index into out.clusters;
    // maybeGhost relies on that.
    auto const row = static_cast<std::int64_t>(out.table.size());
    // The apex is truncated to a whole cell, 12.7 to 12. A negative apex is raised to 0 first,
    // because converting a negative double to size_t is undefined.
    out.table.push_back(TimsInputClusterTable::row_type(
        row, 1, cluster.shape.mz, spec.grid.frameRt(static_cast<std::size_t>(std::max(0.0, apex.apexFrame))),
        spec.grid.scanMobility(static_cast<std::size_t>(std::max(0.0, apex.apexScan))), apex.apexIntensity,
        std::move(peaks)));
    out.clusters.push_back(std::move(cluster));
    return true;
  }

  // Copies the last cluster at an m/z offset and a reduced or changed intensity. It must directly
  // follow a successful add, whose cluster it takes as the source.
  void maybeGhost() {
    if (out.table.size() >= spec.clusters || spec.ghostOffsets.empty() || !(random.uniform(0.0, 1.0) < spec.ghostFraction))
      return;
    std::size_t const source = out.clusters.size() - 1;
    GeneratedCluster ghost;
    ghost.kind = ClusterKind::Ghost;
    ghost.feature = out.clusters[source].feature;
    ghost.isotope = out.clusters[source].isotope;
    ghost.ghostOf = static_cast<std::int64_t>(source);
    auto const pick = static_cast<std::size_t>(random.uniform(0.0, static_cast<double>(spec.ghostOffsets.size())));
    // The index is limited because rounding in the uniform draw can return the upper bound itself.
    ghost.shape.mz = out.clusters[source].shape.mz + spec.ghostOffsets[std::min(pick, spec.ghostOffsets.size() - 1)];
    double const ratio = random.uniform(spec.ghostRatioMin, spec.ghostRatioMax);
    ghost.shape.humps = out.clusters[source].shape.humps;
    for (Hump& h : ghost.shape.humps) h.apexIntensity *= ratio;
    // A ghost with too few peaks is dropped without a retry. Ghosts get no ghosts of their own, as
    // this calls add directly.
    add(std::move(ghost));
  }

  void run() {
    // Two scans are the minimum because scanMobility divides by scans - 1.
    if (spec.grid.frames < 1 || spec.grid.scans < 2) throw std::invalid_argument("makeClusterTable: grid too small");
    std::uint32_t feature = 0;
    std::size_t misses = 0;
    while (out.table.size() < spec.clusters) {
      std::size_t const before = out.table.size();
      int const z = random.charge();
      // Leaves 8 mass units of room for the heavier isotopes, which is 4 m/z at charge 2.
      double const mono = random.uniform(spec.mzLow, spec.mzHigh - 8.0 / z);
      std::vector<double> const shares = isotopeEnvelope((mono - kProton) * z);
      // Drawn once per feature, so its isotopes share apex places and widths and differ in m/z and
      // intensity.
      std::vector<Hump> const top = humps();
      // The table can fill up in the middle of an envelope; the last feature is then cut short to
      // keep the requested size.
      for (std::size_t k = 0; k < shares.size() && out.table.size() < spec.clusters; ++k) {
        GeneratedCluster cluster;
        cluster.kind = top.size() > 1 ? ClusterKind::Humped : ClusterKind::Plain;
        cluster.feature = feature;
        cluster.isotope = static_cast<std::uint32_t>(k);
        cluster.shape.mz = mono + static_cast<double>(k) * kIsotopeSpacing / z;
        cluster.shape.humps = top;
        for (Hump& h : cluster.shape.humps) h.apexIntensity *= shares[k];
        if (add(std::move(cluster))) maybeGhost();
      }
      ++feature;
      // Counts features in a row that added nothing. Without this limit, a spec whose clusters all
      // stay below minPeaks would loop forever.
      misses = out.table.size() == before ? misses + 1 : 0;
      if (misses > 10000) throw std::invalid_argument("makeClusterTable: no feature gives clusters of minPeaks peaks");
    }
  }
};

}  // namespace

float AcquisitionGrid::frameRt(std::size_t frame) const {
  return firstRt + secondsPerFrame * static_cast<float>(frame);
}

// Mobility falls as the scan number rises: from 1.6 to 0.6 over 101 scans the step is 0.01, and
// scan 50 lies at 1.1.
float AcquisitionGrid::scanMobility(std::size_t scan) const {
  double const step = (static_cast<double>(mobilityHigh) - mobilityLow) / static_cast<double>(scans - 1);
  return static_cast<float>(mobilityHigh - step * static_cast<double>(scan));
}

TimsInputPeakList makePeakList(ClusterShape const& shape, AcquisitionGrid const& grid, PeakNoise const& noise,
                               std::mt19937_64& engine) {
  Random random(engine);
  TimsInputPeakList peaks;
  if (shape.humps.empty()) return peaks;
  Extent const e = extentOf(shape.humps, grid);
  for (long f = e.firstFrame; f <= e.lastFrame; ++f) {
    float const rt = grid.frameRt(static_cast<std::size_t>(f));
    for (long s = e.firstScan; s <= e.lastScan; ++s) {
      double const signal = profileAt(shape.humps, static_cast<double>(f), static_cast<double>(s));
      // Both noise values are drawn before the floor test, so a different floor drops or keeps
      // peaks without shifting the noise of later cells.
      double const intensity = signal * (1.0 + noise.intensityJitter * random.normal());
      double const mz = shape.mz * (1.0 + 1e-6 * noise.mzJitterPpm * random.normal());
      // The negated comparison also drops an intensity that is not a number.
      if (!(intensity >= noise.detectionFloor)) continue;
      peaks.push_back(TimsInputPeakList::row_type(mz, grid.scanMobility(static_cast<std::size_t>(s)), rt,
                                                  static_cast<float>(intensity)));
    }
  }
  return peaks;
}

std::string toString(ClusterKind kind) {
  switch (kind) {
    case ClusterKind::Plain:
      return "plain";
    case ClusterKind::Humped:
      return "humped";
    case ClusterKind::Ghost:
      return "ghost";
  }
  return "unknown";
}

ClusterTable makeClusterTable(ClusterTableSpec const& spec) {
  Generator generator(spec);
  generator.run();
  // A member is not moved implicitly on return; without std::move the whole table would be copied.
  return std::move(generator.out);
}

// Rows are frames and columns are scans.
cv::Mat humpImage(int rows, int columns, std::vector<Hump> const& humps) {
  cv::Mat image(rows, columns, CV_32F);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      image.at<float>(r, c) = static_cast<float>(profileAt(humps, static_cast<double>(r), static_cast<double>(c)));
  return image;
}

}  // namespace qarn::testdata
