#pragma once

#include <io/sequential-peaklist-reader/internal/qdx_base.hpp>

#include <qdx2sql/qdx2sql.hpp>

#include <datastructures/tags.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace qarn::io {

/// Serves the line spectra of one MS level and scan mode of an older-format acquisition, one at a
/// time in retention-time order (ties by spectrum id), from the facade it owns: for the current
/// spectrum its peak table (OutputPeaklist, a TableC over MZ, Index, Intensity, FWHM<MZ>,
/// FWHM<Index>, Area, SNR columns), peak widths in m/z (converted from index units, or estimated
/// when the spectrum stores none), its raw and reference calibration and, for MS/MS readers
/// (scan mode 2, MS level 1), its precursor record.
///
///     SequentialPeaklistReaderQDX<Peaks> reader(std::move(facade), 2, 1);
///     for (; !reader.eof(); reader.nextSpectrum()) {
///       Peaks peaks = reader.makeOutputPeaklist();
///       PrecursorInfo precursor = reader.getPrecursorInfo();
///     }
///
/// The reader keeps its own address in its base, so it is neither copied nor moved; hold it by
/// pointer to hand it on. Logs on "qarn.io.SequentialPeaklistReaderQDX" (widths, construction
/// errors) and "qarn.io.SequentialPeaklistReaderQdxBase" (construction, precursor records).
template <class OutputPeaklist>
class SequentialPeaklistReaderQDX
    : public Qdx2SqlBasedSequentialPeaklistReader<OutputPeaklist, SequentialPeaklistReaderQDX<OutputPeaklist>> {
  using Base = Qdx2SqlBasedSequentialPeaklistReader<OutputPeaklist, SequentialPeaklistReaderQDX<OutputPeaklist>>;
  friend Base;

 public:
  /// Takes over `facade` and selects the spectra of `scanMode` and `msLevel` (init).
  SequentialPeaklistReaderQDX(Qdx2Sql facade, std::uint8_t scanMode, std::uint8_t msLevel)
      : logger_(logging::Logger::getLogger("qarn.io.SequentialPeaklistReaderQDX")), facade_(std::move(facade)) {
    init(scanMode, msLevel);
  }
  SequentialPeaklistReaderQDX(const SequentialPeaklistReaderQDX&) = delete;
  SequentialPeaklistReaderQDX& operator=(const SequentialPeaklistReaderQDX&) = delete;

  /// Selects the spectra of `scanMode` and `msLevel` on the facade's cache; the reader stands on
  /// the first. A database error is logged at ERROR and passed on.
  void init(std::uint8_t scanMode, std::uint8_t msLevel) {
    try {
      this->doConstruct(facade_.getSQLiteDB(), this, scanMode, msLevel);
    } catch (const CppSQLite3Exception& e) {
      logging::LoggerStream(logger_, logging::Level::ERROR) << "Could not construct sequential reader: " << e.what();
      throw;
    }
  }

  /// The current spectrum's peak widths in m/z from its stored widths (index units): converted
  /// through the spectrum's calibration, or, when none are stored, estimated from the instrument.
  template <class Tag>
    requires std::is_same_v<Tag, qarn::algorithm::tags::FWHM<qarn::algorithm::tags::MZ>>
  std::vector<double> processFWHM(std::vector<double> widths) {
    const std::vector<double>& mz = this->currentMz();
    if (widths.empty()) {
      logging::LoggerStream(logger_, logging::Level::TRACE) << "Estimating FWHM<MZ> values.";
      spr_details::estimateWidths(mz, widths, this->getInstrumentFamily(), this->getInstrumentRevision(),
                                  this->getFtmsVariables());
    } else {
      logging::LoggerStream(logger_, logging::Level::TRACE)
          << "Reading FWHM<Index> values and converting them to FWHM<MZ>...";
      if (widths.size() != mz.size()) QARN_THROW(std::runtime_error("Columns all need to have the same length"));
      spr_details::indexWidthsToMz(mz, widths, *this->selectedTransformator(), widthEdges_);
    }
    return widths;
  }

  /// The reference calibration of the current spectrum's acquisition key; "getReferenceTransformator():
  /// no matching reference transformator found." when the key has none.
  qarn::calibration::ICalibrationTransformatorPtr getReferenceTransformator() {
    this->throwIfEof();
    return facade_.getRawTransformator(this->cursor().referenceTransformatorId());
  }

  /// The calibration in use for spectrum `spectrumId` (without temperature compensation).
  qarn::calibration::ICalibrationTransformatorPtr getTransformator(std::int64_t spectrumId) {
    return facade_.getTransformatorForSpectrum(static_cast<std::uint64_t>(spectrumId), false);
  }
  /// The same calibration, read-only: consecutive spectra with the same stored calibration get
  /// one object (see Qdx2Sql::getSharedTransformatorForSpectrum).
  qarn::calibration::ICalibrationTransformatorConstPtr sharedTransformator(std::int64_t spectrumId) {
    return facade_.getSharedTransformatorForSpectrum(static_cast<std::uint64_t>(spectrumId), false);
  }

  Qdx2Sql& facade() { return facade_; }
  const Qdx2Sql& facade() const { return facade_; }

 private:
  logging::Logger logger_;
  Qdx2Sql facade_;
  /// Working memory of the width conversion, reused from spectrum to spectrum.
  std::vector<double> widthEdges_;
};

}  // namespace qarn::io
