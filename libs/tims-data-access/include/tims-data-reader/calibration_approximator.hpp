#pragma once

#include <tims-data-reader/fast_index_to_mz_approximation.hpp>

#include <calibration-core/transformation/fast/fast_index_to_mz_activator.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <qarn/logging/logger.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace qarn::io::tims {

class DataHolder;
class FrameInfoCache;

/// Hands out the per-frame m/z transformations of an opened frame store. Without approximation
/// parameters each frame's transformation passes through unchanged (only made shared). With them,
/// each is replaced by a lookup-table approximation with a linear index correction, built per
/// polarity from one base transformation (the lowest frame id of that polarity, read without
/// temperature information), unless a maximum error is set and the approximation misses it at a
/// check mass: then the frame keeps its exact transformation.
///
/// The approximation of a polarity is built on the first call that needs it, exactly once even
/// when several threads ask at the same time; a build that fails leaves nothing behind, and the
/// next call tries again. Everything else is read-only, so calls may run concurrently as far as
/// the per-frame source and the frame table cache allow it.
class CalibrationApproximator {
 public:
  /// The largest number of index bins a lookup table is built for: 2^24 (a table of 128 MiB),
  /// well above the index range of a time-of-flight scan (a few hundred thousand to a few million
  /// bins). A larger count in the metadata is refused rather than allocated.
  static constexpr std::uint64_t kMaxIndexBins = std::uint64_t{1} << 24;

  /// The exact transformation of a frame (frame id, withTemperatureInfo); the store reader binds
  /// it to its calibration provider's getUnapproximatedMzTrafo.
  using GetUnapproximatedMzTrafo =
      std::function<std::unique_ptr<qarn::calibration::ICalibrationTransformator>(std::int64_t, bool)>;

  /// Throws std::invalid_argument "need non-null DataHolder", "need non-null FrameInfoCache" or
  /// "need non-null GetUnapproximatedMzTrafo", checked in this order.
  CalibrationApproximator(std::shared_ptr<DataHolder> holder, std::shared_ptr<const FrameInfoCache> frames,
                          GetUnapproximatedMzTrafo getUnapproximatedMzTrafo,
                          std::optional<FastIndexToMzApproximation> approximation);
  CalibrationApproximator(const CalibrationApproximator&) = delete;
  CalibrationApproximator& operator=(const CalibrationApproximator&) = delete;
  ~CalibrationApproximator();

  /// The frame's m/z transformation: the source's for (frameId, withTemperatureInfo), as is
  /// without approximation parameters (an absent one stays absent), otherwise its approximation
  /// or, where the approximation is rejected, the source's transformation itself.
  ///
  /// With approximation parameters, errors of building a polarity's approximation: "Query result
  /// unexpectedly empty: SELECT Id FROM Frames WHERE Polarity = '+' ORDER BY Id LIMIT 1" (or '-')
  /// when the store has no frame of that polarity, the checked query's errors for the number of
  /// index bins (DigitizerNumSamples * PeakListIndexScaleFactor of GlobalMetadata), CorruptDataError
  /// "Unreasonable number of index bins for the m/z lookup table: ..." naming the frame store's
  /// database file (also attached as FilePathInfo) when that count exceeds kMaxIndexBins, "max_mz_abserr
  /// must be >= 0"; an absent frame transformation fails with "Need non-null target
  /// transformator."; errors of the source and of the frame table cache propagate.
  qarn::calibration::ICalibrationTransformatorConstPtr getMzTrafo(std::int64_t frameId, bool withTemperatureInfo) const;

 private:
  /// One polarity's approximation, built once: `ready` is set (release) only after `activator`
  /// holds the finished activator, and never cleared.
  struct Slot {
    std::mutex mutex;
    std::atomic<bool> ready{false};
    std::unique_ptr<const qarn::calibration::FastIndexToMzActivator> activator;
  };

  /// The approximation of a polarity, built on first use.
  const qarn::calibration::FastIndexToMzActivator& getApproximator(bool negative) const;
  std::unique_ptr<const qarn::calibration::FastIndexToMzActivator> buildApproximator(bool negative) const;

  mutable logging::Logger logger_;
  std::shared_ptr<DataHolder> holder_;
  std::shared_ptr<const FrameInfoCache> frames_;
  GetUnapproximatedMzTrafo getUnapproximatedMzTrafo_;
  std::optional<FastIndexToMzApproximation> approximation_;
  mutable std::array<Slot, 2> slots_;  ///< 0 positive, 1 negative
};

}  // namespace qarn::io::tims
