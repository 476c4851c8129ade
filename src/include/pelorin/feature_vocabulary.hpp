#pragma once

#include <string>

// The named values of the result service's feature records: what kind of entry a record is, what
// its intensity means, and how an MS/MS spectrum was fragmented. Each is a small value class holding one wide (UTF-16) name; the
// named constants are made once, on first use (also when several threads ask at once), and live
// until the program ends.
namespace qarn::pelorin::processing::medivar::common::features {

/// The kind of a feature record. Default-constructed: the empty name (a record of no kind).
class FeatureType {
public:
  FeatureType() = default;
  explicit FeatureType(std::wstring name) : name_(std::move(name)) {}

  std::wstring const& name() const { return name_; }
  friend bool operator==(FeatureType const&, FeatureType const&) = default;

  /// "ChargeState": a feature of one charge state (or a charge-state entry of an MS/MS spectrum).
  static FeatureType const& chargeStateType();
  /// "AverageRTPeak": a member cluster of a feature.
  static FeatureType const& averageRTPeakType();
  /// "BasicPeak": a single peak.
  static FeatureType const& basicPeakType();

private:
  std::wstring name_;
};

/// What the intensity of a feature record is. Default-constructed: the empty name.
class IntensityType {
public:
  IntensityType() = default;
  explicit IntensityType(std::wstring name) : name_(std::move(name)) {}

  std::wstring const& name() const { return name_; }
  friend bool operator==(IntensityType const&, IntensityType const&) = default;

  /// "maxIntensity": the apex intensity.
  static IntensityType const& maxIntensityType();
  /// "heightIntensity": the height of one peak.
  static IntensityType const& heightIntensityType();
  /// "sumIntensity": the sum over several peaks.
  static IntensityType const& sumIntensityType();

private:
  std::wstring name_;
};

/// How the precursor of an MS/MS spectrum was fragmented. Default-constructed: the empty name.
class FragmentationType {
public:
  FragmentationType() = default;
  explicit FragmentationType(std::wstring name) : name_(std::move(name)) {}

  std::wstring const& name() const { return name_; }
  friend bool operator==(FragmentationType const&, FragmentationType const&) = default;

  /// "CID": collision-induced dissociation.
  static FragmentationType const& cidType();
  /// "ETD": electron-transfer dissociation.
  static FragmentationType const& etdType();

private:
  std::wstring name_;
};

}  // namespace qarn::pelorin::processing::medivar::common::features
