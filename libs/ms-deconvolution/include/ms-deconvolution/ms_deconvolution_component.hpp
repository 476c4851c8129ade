#pragma once

#include <ms-deconvolution/ms_deconvolution_component_statistics.hpp>
#include <ms-deconvolution/ms_deconvolution_peak.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qarn::algorithm {

class MsDeconvolutionCompound;

/// One charge state of a compound: an isotope envelope whose peaks are handles into the
/// spectrum's peak table, kept in ascending m/z, with an optional main peak and a signed
/// charge (the sign records the polarity; computations use the magnitude).
///
/// The back reference to the holding compound is maintained by `MsDeconvolutionCompound`:
/// a component stored in a compound always names that compound, and a component outside any
/// compound names the compound it was copied from (or none). Copy and move construction copy
/// the back reference; assignment keeps the target's own, because it belongs to the place the
/// component is stored in.
class MsDeconvolutionComponent {
public:
  MsDeconvolutionComponent() = default;
  /// Duplicates the handles (not the peak table) and copies every other field.
  MsDeconvolutionComponent(MsDeconvolutionComponent const& other);
  /// Takes the handles over.
  MsDeconvolutionComponent(MsDeconvolutionComponent&& other) noexcept;
  /// Copies peaks, main peak, charge, flag and statistics; keeps this component's compound.
  MsDeconvolutionComponent& operator=(MsDeconvolutionComponent const& other);
  /// Takes peaks, main peak, charge, flag and statistics over; keeps this component's compound.
  MsDeconvolutionComponent& operator=(MsDeconvolutionComponent&& other) noexcept;
  ~MsDeconvolutionComponent() = default;

  /// Charge of the envelope; absent means "unknown charge".
  std::optional<std::int32_t> charge;
  /// Set when the envelope search accepted a peak as a possible deamidation.
  bool possibleDeamidation = false;
  /// Summary of the peaks, present for every component of a deconvolution result.
  std::optional<MsDeconvolutionComponentStatistics> statistics;

  /// The isotope peaks in ascending m/z (equal m/z in insertion order).
  MsDeconvolutionPeakList const& getPeaks() const { return peaks_; }

  /// Inserts the handle after every peak whose m/z is less than or equal to its own. The main
  /// peak position is not adjusted: designate the main peak after adding the peaks.
  void addIsotopePeak(MsDeconvolutionPeak const& peak);
  /// Reserves room for `n` peaks.
  void reservePeaks(std::size_t n) { peaks_.reserve(n); }

  /// True when a main peak is designated.
  bool hasMainPeak() const { return mainPeakIdx_ != -1; }
  /// Position of the main peak among the peaks, -1 when none is designated.
  std::int32_t getMainPeakIdx() const { return mainPeakIdx_; }

  /// Designates the first of the peaks that is the same peak as `peak`; std::invalid_argument
  /// when none is.
  void setMainPeak(MsDeconvolutionPeak const& peak);
  /// Designates the peak at `idx`; std::invalid_argument unless 0 <= idx < number of peaks.
  void setMainPeakIdx(std::int32_t idx);
  /// The main peak; std::runtime_error (naming this component) when none is designated.
  MsDeconvolutionPeak const& getMainPeak() const;

  /// The compound that holds this component, or nullptr.
  MsDeconvolutionCompound const* getCompound() const { return compound_; }

  /// Multi-line text form: charge, one line per peak (the main peak marked "[x] "), the
  /// statistics when present.
  std::string toString() const;

private:
  friend class MsDeconvolutionCompound;

  MsDeconvolutionPeakList peaks_;
  std::int32_t mainPeakIdx_ = -1;
  MsDeconvolutionCompound const* compound_ = nullptr;
};

}  // namespace qarn::algorithm
