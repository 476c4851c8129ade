#pragma once

#include <zorvex/algos/fill_peak_selector.hpp>
#include <zorvex/feature_tables.hpp>

#include <datastructures/precursor_info.hpp>
#include <ms-deconvolution/ms_deconvolution_compound_list.hpp>
#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qarn::zvx {

/// The peak lines of the MGF records and the precursor ion fractions of their titles: the
/// MS/MS peak-list operations of the MGF writer (MGFOutput derives from this class), governed by
/// its settings `fillStrategy`, `fillNonDeconvolutedValue` and `convertToSingleCharge`.
///
/// A peak line is "<m/z> <intensity>[ <charge>]": the m/z with six decimals, the intensity without
/// decimals, the charge field "0" (unknown), "<|z|><sign>" or, converted to one charge, "1<sign>";
/// fill peaks and raw peaks have no charge field. Numbers never depend on a locale.
class MgfPeakListWriter {
public:
  explicit MgfPeakListWriter(qarn::logging::Logger logger);

  /// The settings the operations follow (the MGF writer passes its parameters on).
  void setPeakListSettings(std::string const& fillStrategy, double fillValue, bool convertToSingleCharge);

  /// One peak line.
  static void outputPeak(std::ostream& out, double mz, double intensity, std::string_view charge);
  static void outputPeak(std::ostream& out, double mz, float intensity, std::string_view charge) {
    outputPeak(out, mz, static_cast<double>(intensity), charge);
  }

  /// At most one deconvoluted line for `component`: its main-peak m/z, its intensity and its
  /// charge field. A component of known charge whose neutral mass |z| (m/z - adduct) exceeds a
  /// present `limit` is skipped. With `convertToSingleCharge` on, a component of known charge is
  /// written at `neutralMass` + `adductMass` with charge 1 and `intensity` (when present); a
  /// missing neutral mass then throws std::invalid_argument. A component without main peak fails
  /// with getMainPeak's error.
  void writeOutputPeak(std::ostream& out, qarn::algorithm::MsDeconvolutionComponent const& component,
                       std::optional<double> limit, double adductMass, std::uint64_t spectrumNumber,
                       std::optional<double> neutralMass, std::optional<double> intensity) const;

  /// The deisotoped peak lines of a record: one line per compound (converted to charge 1) or per
  /// component, then the fill peaks chosen among the unassigned peaks. With
  /// `convertToSingleCharge` on, a compound without components throws std::runtime_error
  /// "Compound at M = <M> does not have a lead component." (logged at ERROR).
  void writeDeisotopedMsmsPeaklist(std::ostream& out, qarn::algorithm::MsDeconvolutionCompoundList const& list,
                                   qarn::algorithm::PrecursorInfo const& precursor, std::optional<double> limit) const;

  /// The raw peak lines of a record in ascending m/z: with "threshold" every peak whose intensity
  /// reaches `fillNonDeconvolutedValue`, with "topN" the `fillNonDeconvolutedValue` (truncated;
  /// none when negative) most intense peaks.
  void writeMsmsPeaklist(std::ostream& out, qarn::algorithm::MsDeconvolutionCompoundList const& list) const;

  /// The precursor ion fraction of each assigned feature, in row order: its intensity at the
  /// precursor's retention time (from its monoisotopic peak profile) over the sum of those of the
  /// features inside the isolation window (bounds excluded), 0.0 for a feature outside. Fewer than
  /// two rows give the single value 1.0. When no feature inside the window has intensity (the sum
  /// is 0), every fraction is 0.0; a feature inside the window without a profile makes every
  /// fraction NaN. Defined for MiniFeature3d and MiniFeature4d rows.
  template <class Row>
  std::vector<double> calculatePifs(qarn::algorithm::PrecursorInfo const& precursor, std::vector<Row> const& rows) const;

protected:
  mutable qarn::logging::Logger logger_;
  FillStrategy fillStrategy_ = FillStrategy::topN;
  std::string fillStrategyText_ = "topN";
  double fillValue_ = 0.0;
  bool convertToSingleCharge_ = true;

private:
  void writeFillPeaks(std::ostream& out, qarn::algorithm::MsDeconvolutionCompoundList const& list,
                      std::uint64_t spectrumNumber, std::size_t count, double largest) const;

  mutable FillPeakSelector fillSelector_;
  mutable std::vector<std::pair<double, std::size_t>> rawOrder_;
};

extern template std::vector<double> MgfPeakListWriter::calculatePifs<MiniFeature3d>(
    qarn::algorithm::PrecursorInfo const&, std::vector<MiniFeature3d> const&) const;
extern template std::vector<double> MgfPeakListWriter::calculatePifs<MiniFeature4d>(
    qarn::algorithm::PrecursorInfo const&, std::vector<MiniFeature4d> const&) const;

}  // namespace qarn::zvx
