#pragma once

#include <denoising/isolated_peaks.hpp>
#include <denoising/noise_intensity_distribution_properties.hpp>
#include <denoising/noise_statistics.hpp>

#include <datastructures/tags.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/circular_buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace qarn::algorithm {

/// Online noise removal for LC-MS line spectra streamed in retention-time order, with memory
/// bounded by 3n + 1 spectra (n = nNeighborsOnEachSide). Every peak passes two tests against
/// the n spectra before and after it:
///  1. random-peak test (indicesOfNonRandomAndIntensivePeaks): kept when its m/z is structured
///     across the neighbours or its intensity is high against the running noise statistics;
///  2. isolation test (indicesOfIsolatedPeaks): a peak kept by test 1 stays only when a peak
///     kept by test 1 in some neighbour lies within the isolation tolerance.
/// The first n spectra of a stream and the spectra still buffered at finalProcessing pass
/// test 1 only (or none, for streams of at most 2n + 2 spectra). Every submitted spectrum is
/// emitted exactly once, in submission order: its reduced peak table to the peak-list sink, its
/// retention time to the metadata sink and the current noise record to the noise sink.
///
/// `Peaklist`: a TableC with an `MZ` double column (ascending) and an `Intensity` column; the
/// emitted tables hold all its columns of the kept rows. The three sinks are output iterators
/// (e.g. std::back_insert_iterator). One thread at a time.
template <class Peaklist, class MetaDataSpectra, class TPeaklistBackInserter, class TMetaDataBackInserter,
          class TNoiseIntensityDistributionPropertiesBackInserter>
class LCMSOnlineDenoising {
public:
  LCMSOnlineDenoising(qarn::logging::Logger logger, std::uint32_t nNeighborsOnEachSide, double nonRandomFactor,
                      double intensityFactor, double isolationTolerance, TPeaklistBackInserter peaklistSink,
                      TMetaDataBackInserter metaDataSink, TNoiseIntensityDistributionPropertiesBackInserter noiseSink)
      : logger_(std::move(logger)),
        n_(nNeighborsOnEachSide),
        nonRandomFactor_(nonRandomFactor),
        intensityFactor_(intensityFactor),
        isolationTolerance_(isolationTolerance),
        peaklistSink_(std::move(peaklistSink)),
        metaDataSink_(std::move(metaDataSink)),
        noiseSink_(std::move(noiseSink)) {}

  /// Test 1 also takes a peak as non-random when its median nearest partner lies within `ppm`
  /// ppm (see nonRandomPeak); 0, the default, leaves the distance-ratio test alone.
  void setStructuredReachPpm(double ppm) { structuredReachPpm_ = ppm; }

  /// Empties the buffers, forgets the stream's running numbers and starts new noise statistics.
  void initialize() {
    std::size_t const n = n_;
    spectra_.clear();
    spectra_.set_capacity(3 * n + 1);
    metaDataSpectra_.clear();
    metaDataSpectra_.set_capacity(3 * n + 1);
    indexSpectra_.clear();
    indexSpectra_.set_capacity(3 * n + 1);
    indicesNonRandomPeaks_.clear();
    indicesNonRandomPeaks_.set_capacity(2 * n + 1);
    nEmittedSpectra_ = 0;
    noiseStatistics_ = NoiseStatistics();
    if (n_ == 0) trace(qarn::logging::Level::ERROR) << "nNeighborsOnEachSide not >= 1 but " << n_;
  }

  /// Adds one spectrum (copied) and runs whatever tests and emissions it makes possible.
  void submit(Peaklist const& peaklist, MetaDataSpectra retentionTime) {
    trace() << "\n\n************************ submit ***************************";
    std::uint32_t const running = indexSpectra_.empty() ? 0u : indexSpectra_.front() + 1u;
    spectra_.push_front(peaklist);
    afterPush(running, retentionTime);
  }

  /// Adds one spectrum, taking over its columns instead of copying them; otherwise as above.
  void submit(Peaklist&& peaklist, MetaDataSpectra retentionTime) {
    trace() << "\n\n************************ submit ***************************";
    std::uint32_t const running = indexSpectra_.empty() ? 0u : indexSpectra_.front() + 1u;
    spectra_.push_front(std::move(peaklist));
    afterPush(running, retentionTime);
  }

private:
  /// Enters the newest spectrum's metadata beside it and runs the tests it makes possible.
  void afterPush(std::uint32_t running, MetaDataSpectra retentionTime) {
    metaDataSpectra_.push_front(retentionTime);
    indexSpectra_.push_front(running);
    std::size_t const n = n_;
    if (spectra_.size() < 2 * n + 1) {
      trace() << "case 1";
    } else if (indexSpectra_[n] == n) {
      trace() << "case 2";
      for (std::size_t i = 0; i <= n; ++i) randomPeakIdentification(2 * n - i, false);
    } else {
      trace() << "case 3";
      randomPeakIdentification(n, false);
    }
  }

public:
  /// Emits every spectrum not emitted yet, oldest first, then initialize().
  void finalProcessing() {
    trace() << "\nfinalProcessing :";
    if (!spectra_.empty()) {
      std::uint64_t const f = indexSpectra_.front();
      std::uint64_t const g = f - nEmittedSpectra_;
      for (std::size_t position = static_cast<std::size_t>(g) + 1; position-- > 0;) {
        if (f > 2 * std::uint64_t{n_} + 1) {
          randomPeakIdentification(position, true);
        } else {
          trace() << "emitAllPeaks indexSpectra[" << position << "] = " << indexSpectra_[position];
          emitWholeSpectrum(position);
        }
      }
    }
    initialize();
  }

  /// Spectra emitted since the last initialize().
  std::uint64_t emittedSpectra() const { return nEmittedSpectra_; }
  NoiseStatistics const& noiseStatistics() const { return noiseStatistics_; }

private:
  qarn::logging::LoggerStream trace(qarn::logging::Level::type level = qarn::logging::Level::TRACE) const {
    return qarn::logging::LoggerStream(logger_, level);
  }

  static std::span<double const> mzOf(Peaklist const& table) {
    auto const& column = table.template getColumn<tags::MZ>();
    return {column.data(), column.size()};
  }

  /// Test 1 for the spectrum at buffer position p, then on to the isolation test.
  void randomPeakIdentification(std::size_t p, bool emitDirectly) {
    trace() << "randomPeakIndentification for buffer_index " << p;
    if (spectra_.size() < 2 * std::size_t{n_} + 1)
      QARN_THROW(std::invalid_argument("spectra.size() must be at least 2*nNeighbors+1"));
    indicesForNeighbors(p, spectra_.size(), n_, neighborPositions_);
    neighborRanges_.clear();
    for (std::size_t q : neighborPositions_) neighborRanges_.push_back(mzOf(spectra_[q]));
    Peaklist const& tested = spectra_[p];
    auto const& intensity = tested.template getColumn<tags::Intensity>();
    using IntensityValue = typename std::decay_t<decltype(intensity)>::value_type;
    indicesOfNonRandomAndIntensivePeaks(mzOf(tested), std::span<IntensityValue const>(intensity.data(), intensity.size()),
                                        neighborRanges_, nonRandomFactor_, intensityFactor_, noiseStatistics_, kept_,
                                        workspace_, structuredReachPpm_);
    if (!kept_.empty()) {
      trace() << "randomPeakId, buffer_index, nonRandomPeaks.size(), max, " << p << " " << kept_.size() << " "
              << kept_.back();
    }
    submitForIsolationAnalysis(p, kept_, emitDirectly);
  }

  void submitForIsolationAnalysis(std::size_t p, std::vector<std::size_t> const& keptRows, bool emitDirectly) {
    trace() << "submitForIsolationAnalysis spectra_buffer_index " << p << " indexSpectrum " << indexSpectra_[p]
            << " nonRandomPeaks.size() " << keptRows.size();
    indicesNonRandomPeaks_.push_front(keptRows);
    std::size_t const s = indicesNonRandomPeaks_.size();
    std::size_t const n = n_;
    if (s <= n) {
      trace() << "SFIA case 1";
      emitPeaks(p, indicesNonRandomPeaks_.front());
    } else if (emitDirectly) {
      trace() << "SFIA case 2";
      emitPeaks(p, indicesNonRandomPeaks_.front());
    } else if (s < 2 * n + 1) {
      trace() << "SFIA case 3";
    } else {
      trace() << "SFIA case 4";
      isolationTest();
    }
  }

  /// Test 2 for the spectrum at buffer position 2n (kept-row list n) and its emission.
  void isolationTest() {
    std::size_t const n = n_;
    if (indicesNonRandomPeaks_.size() < 2 * n + 1)
      QARN_THROW(std::invalid_argument("indexNonRandomPeaks.size() must be at least 2*nNeighbors+1"));
    if (selectedRanges_.size() < 2 * n + 1) selectedRanges_.resize(2 * n + 1);
    mzRangeForSelectedPeaksFromASpectrum(2 * n, n, selectedRanges_[0]);
    indicesForNeighbors(n, indicesNonRandomPeaks_.size(), n, neighborPositions_);
    neighborRanges_.clear();
    for (std::size_t j = 0; j < neighborPositions_.size(); ++j) {
      std::size_t const q = neighborPositions_[j];
      mzRangeForSelectedPeaksFromASpectrum(q + n, q, selectedRanges_[j + 1]);
      neighborRanges_.push_back(selectedRanges_[j + 1]);
    }
    indicesOfIsolatedPeaks(selectedRanges_[0], neighborRanges_, isolationTolerance_, notIsolated_, isolated_,
                           workspace_.cursors);
    emitMetaIndexedPeaks(2 * n, n, notIsolated_);
  }

  /// The m/z values of the rows listed in kept-row list `listIndex`, from spectrum position
  /// `spectrumIndex`, in list order.
  void mzRangeForSelectedPeaksFromASpectrum(std::size_t spectrumIndex, std::size_t listIndex, std::vector<double>& range) {
    auto const& rows = indicesNonRandomPeaks_[listIndex];
    auto const& mz = spectra_[spectrumIndex].template getColumn<tags::MZ>();
    trace() << "mzRangeForSelectedPeaksFromASpectrum: indexSpectra[" << spectrumIndex
            << "] = " << indexSpectra_[spectrumIndex];
    trace() << "range size = " << rows.size() << " indexSpectrum " << spectrumIndex << " indexPeakIndices " << listIndex;
    if (!rows.empty()) trace() << "max indicesNonRandomPeaks[indexPeakIndices] " << rows.back();
    trace() << "spectra[indexSpectrum].size() " << mz.size();
    range.clear();
    for (std::size_t row : rows) range.push_back(mz[row]);
  }

  void emitPeaks(std::size_t p, std::vector<std::size_t> const& rows) {
    trace() << "emitPeaks indexSpectra[" << p << "] = " << indexSpectra_[p];
    Peaklist const& source = spectra_[p];
    Peaklist out;
    out.reserve(rows.size());
    for (std::size_t row : rows) out.push_back(typename Peaklist::row_type(source.getRow(row)));
    emit(std::move(out), p);
  }

  void emitMetaIndexedPeaks(std::size_t p, std::size_t q, std::vector<std::size_t> const& metaIndices) {
    trace() << "emitMetaIndexedPeaks: " << " indexSpectra[" << p << "] = " << indexSpectra_[p];
    auto const& rows = indicesNonRandomPeaks_[q];
    if (!metaIndices.empty() && metaIndices.back() >= rows.size()) {
      trace(qarn::logging::Level::ERROR) << "emitMetaIndexPeaks peak_indices[" << metaIndices.size() - 1 << "] "
                                         << metaIndices.back() << " >= indicesNonRandomPeaks[" << q << "].size() "
                                         << rows.size();
    }
    Peaklist const& source = spectra_[p];
    Peaklist out;
    out.reserve(metaIndices.size());
    for (std::size_t k : metaIndices) {
      if (k < rows.size()) out.push_back(typename Peaklist::row_type(source.getRow(rows[k])));
    }
    emit(std::move(out), p);
  }

  void emitWholeSpectrum(std::size_t p) { emit(Peaklist(spectra_[p]), p); }

  void emit(Peaklist&& table, std::size_t p) {
    *peaklistSink_++ = std::move(table);
    *metaDataSink_++ = metaDataSpectra_[p];
    emitNoiseProperties();
    ++nEmittedSpectra_;
  }

  void emitNoiseProperties() { *noiseSink_++ = noiseStatistics_.properties(); }

  mutable qarn::logging::Logger logger_;
  std::uint32_t n_;
  double nonRandomFactor_;
  double structuredReachPpm_ = 0.0;
  double intensityFactor_;
  double isolationTolerance_;
  TPeaklistBackInserter peaklistSink_;
  TMetaDataBackInserter metaDataSink_;
  TNoiseIntensityDistributionPropertiesBackInserter noiseSink_;

  // Newest at position 0; the three spectrum rings move in lockstep. The kept-row list at
  // position q belongs to the spectrum at position q + n.
  boost::circular_buffer<Peaklist> spectra_;
  boost::circular_buffer<MetaDataSpectra> metaDataSpectra_;
  boost::circular_buffer<std::uint32_t> indexSpectra_;
  boost::circular_buffer<std::vector<std::size_t>> indicesNonRandomPeaks_;
  std::uint64_t nEmittedSpectra_ = 0;
  NoiseStatistics noiseStatistics_;

  // Working buffers, reused from spectrum to spectrum.
  PeakTestWorkspace workspace_;
  std::vector<std::size_t> neighborPositions_;
  std::vector<std::span<double const>> neighborRanges_;
  std::vector<std::size_t> kept_;
  std::vector<std::size_t> notIsolated_;
  std::vector<std::size_t> isolated_;
  std::vector<std::vector<double>> selectedRanges_;
};

}  // namespace qarn::algorithm
