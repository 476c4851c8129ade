#pragma once

#include <io/sequential-peaklist-reader/internal/qdx_base_support.hpp>
#include <io/sequential-peaklist-reader/internal/qdx_spectrum_cursor.hpp>

#include <datastructures/attribute.hpp>
#include <datastructures/precursor_info.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <qarn/diag/throw.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qarn::io {

namespace spr_details {

inline constexpr char kLineIndexId[] = "LineIndexId";
inline constexpr char kLineMzId[] = "LineMZId";
inline constexpr char kLineIntensityId[] = "LineIntensityId";
inline constexpr char kLineIndexWidthId[] = "LineIndexWidthId";
inline constexpr char kLinePeakAreaId[] = "LinePeakAreaId";
inline constexpr char kLineSnrId[] = "LineSNRId";

/// The column of Spectra that holds the array id of a peak-table tag. Both width tags name the one
/// width column: widths are stored in index units.
template <class Tag>
struct ColumnName;
template <>
struct ColumnName<qarn::algorithm::tags::Index> {
  static constexpr const char* value = kLineIndexId;
};
template <>
struct ColumnName<qarn::algorithm::tags::MZ> {
  static constexpr const char* value = kLineMzId;
};
template <>
struct ColumnName<qarn::algorithm::tags::Intensity> {
  static constexpr const char* value = kLineIntensityId;
};
template <>
struct ColumnName<qarn::algorithm::tags::FWHM<qarn::algorithm::tags::MZ>> {
  static constexpr const char* value = kLineIndexWidthId;
};
template <>
struct ColumnName<qarn::algorithm::tags::FWHM<qarn::algorithm::tags::Index>> {
  static constexpr const char* value = kLineIndexWidthId;
};
template <>
struct ColumnName<qarn::algorithm::tags::Area> {
  static constexpr const char* value = kLinePeakAreaId;
};
template <>
struct ColumnName<qarn::algorithm::tags::SNR> {
  static constexpr const char* value = kLineSnrId;
};

template <class Attributes>
struct ColumnsOf;
template <class... A>
struct ColumnsOf<qarn::algorithm::AttributeList<A...>> {
  using vectors = std::tuple<std::vector<typename A::value_type>...>;
  static constexpr std::size_t size = sizeof...(A);
};

}  // namespace spr_details

/// The base of the older-format sequential peak-list reader: it builds and runs the queries over
/// the acquisition's cache and reads, for the current spectrum, its arrays into a peak table of
/// type OutputPeaklist (a TableC), its own (raw) calibration and its precursor record. `Derived`
/// provides the facade: `facade()` (a qarn::io::Qdx2Sql&), `sharedTransformator(spectrum id)` (the
/// calibration in use, without temperature compensation, read-only) and `processFWHM` for tables
/// with an FWHM<MZ> column.
///
/// The spectra come in retention-time order, ties by spectrum id. A failed per-spectrum operation
/// leaves the reader on the same spectrum. One thread at a time.
template <class OutputPeaklist, class Derived>
class Qdx2SqlBasedSequentialPeaklistReader {
 public:
  using attributes = typename OutputPeaklist::attributes;

  Qdx2SqlBasedSequentialPeaklistReader(const Qdx2SqlBasedSequentialPeaklistReader&) = delete;
  Qdx2SqlBasedSequentialPeaklistReader& operator=(const Qdx2SqlBasedSequentialPeaklistReader&) = delete;

  /// The number of spectra selected at construction.
  std::uint64_t getNumberOfSpectra() const { return cursor_.numberOfSpectra(); }
  /// True when there is no current spectrum.
  bool eof() const { return cursor_.eof(); }
  /// The spectrum query on the current row: (0) retention time in seconds, (1) polarity, (2) scan
  /// mode, (3) acquisition mode, (4) MS level, (5) spectrum id; for MS level 0 the spectrum's id
  /// columns follow (line arrays and transformator, as stored).
  const CppSQLite3Query& getSpectrumQuery() const { return cursor_.spectrumQuery(); }
  double getRt() const { return cursor_.rt(); }
  int getPolarity() const { return cursor_.polarity(); }
  int getScanMode() const { return cursor_.scanMode(); }
  int getAcquisitionMode() const { return cursor_.acquisitionMode(); }
  int getMsLevel() const { return cursor_.msLevel(); }
  std::int64_t getSpectrumId() const { return cursor_.spectrumId(); }
  int getInstrumentFamily() const { return cursor_.instrumentFamily(); }
  int getInstrumentRevision() const { return cursor_.instrumentRevision(); }
  const std::optional<qarn::algorithm::FtmsVariables>& getFtmsVariables() const { return cursor_.ftmsVariables(); }

  /// Fails with "EOF. There is no 'current spectrum'." when there is no current spectrum.
  void throwIfEof() const { cursor_.throwIfEof(); }

  /// Moves to the next spectrum (and precursor row) and forgets the raw transformator.
  void nextSpectrum() {
    cursor_.next();
    forgetSpectrum();
  }

  /// "WHERE Spectra.Id = <id of the current spectrum>".
  std::string getWhereClauseForCurrentSpectrum() const { return cursor_.whereClause(); }

  /// The array id of the current spectrum's column for `Tag`.
  template <class Tag>
  std::uint64_t getArrayId() {
    return cursor_.arrayId(spr_details::ColumnName<Tag>::value);
  }

  /// The current spectrum's peak table, its columns read from the last to the first; a column the
  /// line block does not hold stays empty. A table with an m/z column (else an index column) must
  /// ascend in it: a disordered spectrum is a Qdx2SqlFileFormatError naming it.
  OutputPeaklist makeOutputPeaklist() {
    throwIfEof();
    typename spr_details::ColumnsOf<attributes>::vectors columns;
    columnMzAscending_ = false;
    readColumnsBackwards(columns, std::make_index_sequence<spr_details::ColumnsOf<attributes>::size>());
    if constexpr (qarn::algorithm::hasTag<attributes, qarn::algorithm::tags::Intensity>) {
      // Peaks of an intensity that is not finite or negative are damage: dropped, with one WARN.
      const auto& intensity = std::get<qarn::algorithm::tagIndex<attributes, qarn::algorithm::tags::Intensity>>(columns);
      if (const std::size_t dropped = spr_details::markUnusableIntensities(intensity, unusable_)) {
        spr_details::warnUnusableIntensities(cursor_.logger(), cursor_.spectrumId(), derived_->facade().getAnalysisFileName(),
                                             dropped, intensity.size());
        std::apply([this](auto&... c) { (spr_details::dropMarkedRows(c, unusable_), ...); }, columns);
      }
    }
    if constexpr (qarn::algorithm::hasTag<attributes, qarn::algorithm::tags::MZ>) {
      // Masses found ascending by their conversion still ascend once rows are dropped.
      if (!columnMzAscending_) {
        checkAscendingColumn(std::get<qarn::algorithm::tagIndex<attributes, qarn::algorithm::tags::MZ>>(columns), "m/z");
      }
    } else if constexpr (qarn::algorithm::hasTag<attributes, qarn::algorithm::tags::Index>) {
      checkAscendingColumn(std::get<qarn::algorithm::tagIndex<attributes, qarn::algorithm::tags::Index>>(columns),
                           "index");
    }
    return std::apply([](auto&... c) { return OutputPeaklist(std::move(c)...); }, columns);
  }

  /// Throws Qdx2SqlFileFormatError naming the current spectrum unless `values` (its m/z or index
  /// values, as read by a caller) ascend.
  void checkAscendingColumn(const std::vector<double>& values, const char* what) const {
    spr_details::checkAscending(values, what, cursor_.spectrumId(), derived_->facade().getAnalysisFileName());
  }
  void checkAscendingColumn(const std::vector<float>& values, const char* what) const {
    spr_details::checkAscending(values, what, cursor_.spectrumId(), derived_->facade().getAnalysisFileName());
  }

  /// The current spectrum's own stored calibration, kept until nextSpectrum.
  qarn::calibration::ICalibrationTransformatorPtr getRawTransformator() {
    throwIfEof();
    if (raw_) return raw_;
    const std::uint64_t id = cursor_.transformatorId();
    raw_ = derived_->facade().getRawTransformator(id);
    return raw_;
  }

  /// The precursor record of the current MS/MS spectrum.
  qarn::algorithm::PrecursorInfo getPrecursorInfo() {
    const spr_details::PrecursorRow row = cursor_.precursorRow();
    const qarn::calibration::ICalibrationTransformatorPtr raw = getRawTransformator();
    const qarn::calibration::ICalibrationTransformatorConstPtr selected = selectedTransformator();
    if (!raw) QARN_THROW(std::logic_error("Expected a non-null raw transformator from the facade."));
    return spr_details::makePrecursorInfo(row, *raw, *selected, cursor_.logger());
  }

 protected:
  Qdx2SqlBasedSequentialPeaklistReader() = default;
  ~Qdx2SqlBasedSequentialPeaklistReader() = default;

  /// Builds and runs the queries on `db` for the spectra of `msLevel` and `scanMode`, restricted to
  /// `ranges` when given; the reader stands on the first spectrum afterwards.
  void doConstruct(std::shared_ptr<CppSQLite3DB> db, Derived* derived, std::uint8_t scanMode, std::uint8_t msLevel,
                   const std::optional<spr_details::ReadRanges>& ranges = std::nullopt) {
    forgetSpectrum();
    derived_ = derived;
    cursor_.construct(std::move(db), derived_->facade().getSQLiteDBFileName(), scanMode, msLevel, ranges);
  }

  spr_details::QdxSpectrumCursor& cursor() { return cursor_; }

  /// The calibration in use for the current spectrum (Derived::sharedTransformator, or the facade's
  /// from the stored calibration the spectrum row carries; read-only),
  /// asked for once per spectrum: the m/z column, the width conversion and the precursor record
  /// share it.
  const qarn::calibration::ICalibrationTransformatorConstPtr& selectedTransformator() {
    if (!selected_) {
      // The stored calibration read with the spectrum row spares the facade its look-up.
      qarn::io::StoredCalibrationRow row;
      if (cursor_.storedCalibration(row)) {
        selected_ = derived_->facade().getSharedTransformatorForSpectrum(row, false);
      } else {
        selected_ = derived_->sharedTransformator(cursor_.spectrumId());
      }
      if (!selected_) QARN_THROW(std::logic_error("Expected a non-null transformator from derived->getTransformator."));
    }
    return selected_;
  }

  /// The current spectrum's line positions (fractional indices), read once per spectrum.
  const std::vector<double>& currentIndex() {
    if (!indexRead_) {
      if (!derived_->facade().readArrayData(getArrayId<qarn::algorithm::tags::Index>(), index_)) index_.clear();
      indexRead_ = true;
    }
    return index_;
  }

  /// The current spectrum's m/z values, computed once per spectrum as the facade computes an m/z
  /// array: the line positions through the spectrum's calibration in use.
  const std::vector<double>& currentMz() {
    if (!mzRead_) {
      // A table without an index column needs the line positions no more once they are m/z
      // values: they are taken over instead of copied.
      mzAscending_ = computeMz(mz_, !qarn::algorithm::hasTag<attributes, qarn::algorithm::tags::Index>);
      mzRead_ = true;
    }
    return mz_;
  }

  /// Writes the current spectrum's m/z values into `out` (the values currentMz holds); with
  /// `takeIndex` the line positions are moved into `out` instead of copied, and read again when
  /// something asks for them later. True when the conversion found the values ascending (false
  /// says nothing).
  bool computeMz(std::vector<double>& out, bool takeIndex = false) {
    // The m/z id is looked up as every column's, so that a damaged one fails alike.
    getArrayId<qarn::algorithm::tags::MZ>();
    const std::vector<double>& index = currentIndex();
    const qarn::calibration::ICalibrationTransformatorConstPtr& trafo = selectedTransformator();
    // In place, as the facade converts, so that a failing element is reported as there.
    if (takeIndex) {
      out = std::move(index_);
      index_.clear();
      indexRead_ = false;
    } else {
      out = index;
    }
    return trafo->DIndexToMassInOrder(out) == qarn::calibration::ICalibrationTransformator::MassOrder::Ascending;
  }

  /// computeMz from line positions a caller has read (currentIndex's values) into `out`.
  bool computeMzFrom(const std::vector<double>& positions, std::vector<double>& out) {
    getArrayId<qarn::algorithm::tags::MZ>();
    const qarn::calibration::ICalibrationTransformatorConstPtr& trafo = selectedTransformator();
    return trafo->DIndexToMassInOrder(positions, out) ==
           qarn::calibration::ICalibrationTransformator::MassOrder::Ascending;
  }

 private:
  template <class Columns, std::size_t... I>
  void readColumnsBackwards(Columns& columns, std::index_sequence<I...>) {
    constexpr std::size_t n = sizeof...(I);
    (readColumn<n - 1 - I>(columns), ...);
  }

  /// Whether the table has an m/z and an index column of doubles, the index column read first
  /// (placed after the m/z column): the m/z values are then converted from that column.
  static constexpr bool indexColumnFeedsMz() {
    using namespace qarn::algorithm;
    if constexpr (hasTag<attributes, tags::MZ> && hasTag<attributes, tags::Index>) {
      constexpr std::size_t mz = tagIndex<attributes, tags::MZ>;
      constexpr std::size_t index = tagIndex<attributes, tags::Index>;
      return index > mz && std::is_same_v<typename attribute_detail::At<mz, attributes>::type::value_type, double> &&
             std::is_same_v<typename attribute_detail::At<index, attributes>::type::value_type, double>;
    } else {
      return false;
    }
  }

  /// Reads column `Position` of `columns`; the first column (Position 0) is read last.
  template <std::size_t Position, class Columns>
  void readColumn(Columns& columns) {
    using Attribute = typename qarn::algorithm::attribute_detail::At<Position, attributes>::type;
    using Tag = typename Attribute::tag;
    using T = typename Attribute::value_type;
    constexpr bool Last = Position == 0;
    std::vector<T>& out = std::get<Position>(columns);
    if constexpr (std::is_same_v<Tag, qarn::algorithm::tags::MZ> && std::is_same_v<T, double>) {
      if constexpr (indexColumnFeedsMz()) {
        if (!mzRead_) {
          // The index column read before holds the line positions: converted from there
          // (the same masses as converting a copy of them in place).
          columnMzAscending_ =
              computeMzFrom(std::get<qarn::algorithm::tagIndex<attributes, qarn::algorithm::tags::Index>>(columns), out);
          return;
        }
      }
      if (!mzRead_ && Last) {
        // Nothing read so far needed the m/z values, and no later column needs the line
        // positions: those become the column, converted in place.
        columnMzAscending_ = computeMz(out, true);
      } else if (!mzRead_) {
        // Nothing read so far needed the m/z values: they go straight into the column.
        columnMzAscending_ = computeMz(out);
      } else if (Last) {
        // No later column needs them; another table of this spectrum computes them again.
        out = std::move(mz_);
        columnMzAscending_ = mzAscending_;
        mz_.clear();
        mzRead_ = false;
      } else {
        out = mz_;
        columnMzAscending_ = mzAscending_;
      }
    } else if constexpr (std::is_same_v<Tag, qarn::algorithm::tags::Index> && std::is_same_v<T, double>) {
      currentIndex();
      if (indexColumnFeedsMz() && !mzRead_) {
        // The m/z column converts from this column: the line positions are taken over instead
        // of copied, and read again when something asks for them later.
        out = std::move(index_);
        index_.clear();
        indexRead_ = false;
      } else {
        out = index_;
      }
    } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
      if (!derived_->facade().readArrayData(getArrayId<Tag>(), out)) out.clear();
    } else {
      std::vector<double> values;
      if (!derived_->facade().readArrayData(getArrayId<Tag>(), values)) values.clear();
      out.assign(values.begin(), values.end());
    }
    if constexpr (std::is_same_v<Tag, qarn::algorithm::tags::FWHM<qarn::algorithm::tags::MZ>>) {
      out = derived_->template processFWHM<Tag>(std::move(out));
    }
  }

  spr_details::QdxSpectrumCursor cursor_;
  Derived* derived_ = nullptr;
  void forgetSpectrum() {
    raw_.reset();
    selected_.reset();
    indexRead_ = false;
    mzRead_ = false;
  }

  qarn::calibration::ICalibrationTransformatorPtr raw_;
  /// What was read of the current spectrum (kept until nextSpectrum).
  qarn::calibration::ICalibrationTransformatorConstPtr selected_;
  bool indexRead_ = false;
  std::vector<double> index_;
  bool mzRead_ = false;
  std::vector<double> mz_;
  /// Whether the conversion of mz_ found it ascending, and whether that holds for the m/z column
  /// of the table makeOutputPeaklist is making.
  bool mzAscending_ = false;
  bool columnMzAscending_ = false;
  /// The marks of makeOutputPeaklist's unusable peaks (kept to reuse its memory).
  std::vector<char> unusable_;
};

}  // namespace qarn::io
