/*
 * Collapses the mobility dimension of a synthetic run into one peak list per frame and keeps each
 * peak's origin beside it. The spectra to blank out are chosen first; then one pass over the
 * frames walks the peaks in step with the run's flat list of origins. Feature peaks are summed by
 * feature and isotope, noise passes through, and the sorted result fills the map and the origins
 * at equal positions.
 */
#include <clustering-testdata/lcms_test_map.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace qarn::testdata {

namespace {

using namespace qarn::algorithm;

struct Summed {
  double mzIntensity = 0;
  double intensity = 0;
};

struct MapPeak {
  double mz;
  float intensity;
  PeakOrigin origin;
};

// Ties in m/z are settled by origin, so the order is reproducible; noise, with feature -1, comes
// before a feature at the same m/z.
bool before(MapPeak const& a, MapPeak const& b) {
  return std::tie(a.mz, a.origin.feature, a.origin.isotope) < std::tie(b.mz, b.origin.feature, b.origin.isotope);
}

/// The spectra each feature loses, chosen as LcmsGapSpec describes.
std::map<std::uint32_t, std::vector<std::size_t>> plantGaps(std::vector<SyntheticFeature> const& features,
                                                           std::size_t spectra, LcmsGapSpec const& spec) {
  std::map<std::uint32_t, std::vector<std::size_t>> gaps;
  std::size_t ones = 0;
  std::size_t twos = 0;
  for (SyntheticFeature const& f : features) {
    if (ones == spec.oneSpectrumGaps && twos == spec.twoSpectrumGaps) break;
    if (f.kind != FeatureKind::Plain) continue;
    // A gap needs signal on both sides. With gapMinSpectra 6 the apex must be at least 6 and, in
    // 60 spectra, at most 51, and rtSigma must be at least 8 / 3.5, about 2.29. The extra 2 covers
    // the longest gap.
    auto const apex = static_cast<std::size_t>(std::llround(std::max(0.0, f.apexFrame)));
    double const halfWidth = 3.5 * f.rtSigma;
    if (apex < spec.gapMinSpectra || apex + spec.gapMinSpectra + 2 >= spectra ||
        halfWidth < static_cast<double>(spec.gapMinSpectra + 2))
      continue;
    if (ones < spec.oneSpectrumGaps) {
      gaps[f.id] = {apex + 1};
      ++ones;
    } else {
      gaps[f.id] = {apex + 1, apex + 2};
      ++twos;
    }
  }
  return gaps;
}

}  // namespace

PeakOrigin LcmsTestMap::originOf(std::size_t spectrum, double mz) const {
  if (spectrum >= map.size()) throw std::out_of_range("LcmsTestMap::originOf: no such spectrum");
  auto const& mzs = map.getColumn<tags::Peaklist>()[spectrum].getColumn<tags::MZ>();
  // The binary search relies on the ascending m/z of each spectrum. The comparison is exact, so
  // pass a value read from the map.
  auto const it = std::lower_bound(mzs.begin(), mzs.end(), mz);
  if (it == mzs.end() || *it != mz) throw std::out_of_range("LcmsTestMap::originOf: no such peak");
  return origins[spectrum][static_cast<std::size_t>(it - mzs.begin())];
}

LcmsTestMap sumOverMobility(SyntheticRun const& run, LcmsGapSpec const& gapSpec) {
  // Without this check the walk below would read past the end of run.origins.
  if (run.origins.size() != run.peakCount)
    throw std::invalid_argument("sumOverMobility: the run must keep the origin of every peak");
  auto const& frames = run.table.getColumn<tags::Frame>();
  std::size_t const spectra = frames.size();
  auto const gaps = plantGaps(run.features, spectra, gapSpec);

  LcmsTestMap out;
  out.features = run.features;
  out.origins.resize(spectra);
  for (auto const& [feature, lost] : gaps) out.gaps.emplace_back(feature, lost);
  std::vector<float> rt(spectra);
  std::vector<unsigned long> indexRt(spectra);
  std::vector<unsigned long> spectrumId(spectra);
  std::vector<Peaklist> lists(spectra);
  std::vector<TrafoPtr> trafos(spectra);

  std::size_t position = 0;  // into run.origins, in table order
  for (std::size_t f = 0; f < spectra; ++f) {
    std::map<std::pair<std::int32_t, std::int16_t>, Summed> summed;
    std::vector<MapPeak> peaks;
    for (auto const& scan : frames[f].getColumn<tags::Peaklist>()) {
      auto const& mz = scan.getColumn<tags::MZ>();
      auto const& intensity = scan.getColumn<tags::Intensity>();
      // The position advances in the loop header, so it also moves on when noise or a gap peak
      // leaves the body early.
      for (std::size_t i = 0; i < mz.size(); ++i, ++position) {
        PeakOrigin const origin = run.origins[position];
        // Noise must not reach the sums: its peaks all share the origin (-1, -1) and would merge
        // into one.
        if (origin.feature < 0) {
          peaks.push_back(MapPeak{mz[i], intensity[i], origin});
          continue;
        }
        auto const gap = gaps.find(static_cast<std::uint32_t>(origin.feature));
        if (gap != gaps.end() && std::find(gap->second.begin(), gap->second.end(), f) != gap->second.end()) continue;
        Summed& s = summed[{origin.feature, origin.isotope}];
        // Numerator of the weighted mean: 500.000 at intensity 30 and 500.004 at 10 give 500.001
        // at 40.
        s.mzIntensity += mz[i] * static_cast<double>(intensity[i]);
        s.intensity += static_cast<double>(intensity[i]);
      }
    }
    for (auto const& [key, s] : summed)
      peaks.push_back(MapPeak{s.mzIntensity / s.intensity, static_cast<float>(s.intensity), PeakOrigin{key.first, key.second}});
    std::sort(peaks.begin(), peaks.end(), before);

    std::vector<double> mz(peaks.size());
    std::vector<double> index(peaks.size());
    std::vector<float> intensity(peaks.size());
    out.origins[f].resize(peaks.size());
    for (std::size_t k = 0; k < peaks.size(); ++k) {
      mz[k] = peaks[k].mz;
      index[k] = static_cast<double>(k);
      intensity[k] = peaks[k].intensity;
      // Written in the same sorted order as the peak columns, which is what originOf() indexes by.
      out.origins[f][k] = peaks[k].origin;
    }
    out.peakCount += peaks.size();
    rt[f] = run.table.getColumn<tags::RT>()[f];
    indexRt[f] = static_cast<unsigned long>(run.table.getColumn<tags::IndexRT>()[f]);
    spectrumId[f] = static_cast<unsigned long>(f + 1);
    lists[f] = Peaklist(std::move(mz), std::move(index), std::move(intensity));
  }
  out.map = LCMSMap(std::move(rt), std::move(indexRt), std::move(spectrumId), std::move(lists), std::move(trafos));
  return out;
}

}  // namespace qarn::testdata
