#pragma once

#include <datastructures/lcms_map.hpp>
#include <datastructures/tags.hpp>
#include <denoising/lcms_online_denoising.hpp>
#include <denoising/lcms_parallel_denoising.hpp>
#include <denoising/noise_intensity_distribution_properties.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qarn::io::mavo {

using NoiseRecords = std::vector<qarn::algorithm::NoiseIntensityDistributionProperties>;

/// The settings of the LC-MS denoiser a map read uses: 2 neighbour spectra on each side,
/// non-random factor 8, intensity factor 2, isolation tolerance 0.02 (m/z), and a peak whose
/// median nearest partner in the neighbours lies within 10 ppm is non-random too: the centroid
/// of a line of a few hundred counts scatters by several ppm, and beside a near-isobar 10-15 ppm
/// away the distance ratio alone takes such a line for noise (and its intensity then feeds the
/// noise statistics, which next drop strong lines as well).
struct LcmsMapDenoisingSettings {
  static constexpr std::uint32_t nNeighborsOnEachSide = 2;
  static constexpr double nonRandomFactor = 8.0;
  static constexpr double structuredReachPpm = 10.0;
  static constexpr double intensityFactor = 2.0;
  static constexpr double isolationTolerance = 0.02;
};

/// Reads the LC-MS map of the MS1 line spectra that `source` serves in retention-time order:
/// one row per spectrum with rtMin <= RT (the spectra below are skipped but keep counting in
/// `IndexRT`), up to the first spectrum above rtMax, with its peak list (denoised online when
/// `enableDenoising`) and its m/z transformation (temperature-compensated when
/// `trafosWithTemperatureInfo`). With denoising, `noise` receives one record per spectrum read.
///
/// `callback` (may be null) is polled for cancellation before every spectrum and told the share
/// of spectra read after each. A cancelled read returns only the rows that are complete: without
/// denoising the spectra read so far, with denoising those the denoiser had already emitted
/// (rows whose denoised peaks are not known yet are dropped, not passed on with empty peak lists).
///
/// `Source` offers: spectrumCount(), atEnd(), retentionTime() (seconds), spectrumId(),
/// peaklist() (the current spectrum's Peaklist, ascending m/z), transformator(bool
/// temperatureCompensation) and next(). Errors of the source propagate; a source that ends
/// before its count throws std::runtime_error "premature EOF".
template <class Source>
qarn::algorithm::LCMSMap readLCMSMap(Source& source, bool enableDenoising, bool trafosWithTemperatureInfo,
                                     NoiseRecords& noise, double rtMin, double rtMax,
                                     qarn::mavo::IAlgorithmCallback const* callback) {
  using qarn::algorithm::LCMSMap;
  using qarn::algorithm::Peaklist;
  using qarn::logging::Level;
  using qarn::logging::LoggerStream;
  namespace tags = qarn::algorithm::tags;
  using D = LcmsMapDenoisingSettings;

  auto logger = qarn::logging::Logger::getLogger("qarn.io.LCMSMapReader");
  std::size_t const n = source.spectrumCount();
  LoggerStream(logger, Level::TRACE) << "The supplied SequentialPeaklistReader offers " << n << " spectra.";

  std::vector<Peaklist> denoisedPeaklists;
  std::vector<float> denoisedRts;
  // The streaming denoiser's results, computed in batches of spectra on the arena's cores.
  qarn::algorithm::LcmsParallelDenoising denoiser(D::nNeighborsOnEachSide, D::nonRandomFactor, D::intensityFactor,
                                                  D::isolationTolerance, denoisedPeaklists, denoisedRts, noise);
  denoiser.setStructuredReachPpm(D::structuredReachPpm);
  if (enableDenoising) denoiser.initialize();

  LCMSMap map;
  map.reserve(n);
  bool cancelled = false;
  for (std::size_t i = 0; i < n; ++i, source.next()) {
    if (callback != nullptr && callback->cancellationRequested()) {
      cancelled = true;
      break;
    }
    if (source.atEnd()) QARN_THROW(std::runtime_error("premature EOF"));
    double const rt = source.retentionTime();
    if (rt < rtMin) continue;
    if (rt > rtMax) break;
    LoggerStream(logger, Level::TRACE) << "Reading spectrum " << i << "/" << n;
    Peaklist peaks = source.peaklist();
    LoggerStream(logger, Level::TRACE) << "Peaklist contains " << peaks.size() << " peaks. (before denoising)";
    LCMSMap::row_type row;
    if (enableDenoising) {
      denoiser.submit(std::move(peaks), static_cast<float>(rt));
      row.get<tags::RT>() = 0.0f;
    } else {
      row.get<tags::RT>() = static_cast<float>(rt);
      row.get<tags::Peaklist>() = std::move(peaks);
    }
    row.get<tags::IndexRT>() = i;
    row.get<tags::SpectrumId>() = source.spectrumId();
    row.get<tags::Trafo>() = source.transformator(trafosWithTemperatureInfo);
    map.push_back(std::move(row));
    if (callback != nullptr) callback->reportProgress(static_cast<double>(i + 1) / static_cast<double>(n));
  }
  if (!enableDenoising) return map;

  if (cancelled) {
    denoiser.catchUp();
  } else {
    denoiser.finalProcessing();
  }
  // The denoiser emits in submission order: its k outputs belong to the first k rows. After a
  // cancellation k may be smaller than the row count; the rows beyond have no peaks yet.
  std::size_t const filled = denoisedPeaklists.size();
  if (filled < map.size()) {
    LCMSMap complete;
    complete.reserve(filled);
    for (std::size_t r = 0; r < filled; ++r) complete.push_back(LCMSMap::row_type(map.getRow(r)));
    map = std::move(complete);
  }
  auto& rts = map.getColumn<tags::RT>();
  auto& peaklists = map.getColumn<tags::Peaklist>();
  for (std::size_t r = 0; r < map.size(); ++r) {
    rts[r] = denoisedRts[r];
    peaklists[r] = std::move(denoisedPeaklists[r]);
  }
  return map;
}

}  // namespace qarn::io::mavo
