#pragma once

#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>
#include <calibration-core/interfaces/i_cloneable.hpp>
#include <calibration-core/interfaces/i_measurement_mode_info.hpp>

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace qarn::calibration {

/// The m/z calibration transformation: converts between mass (m/z), the instrument's raw value
/// (flight time, raw mass scale), the fractional digitizer sample index (D-index) and the integer
/// sample index. A D-index becomes an index by adding 0.5 and truncating toward zero.
///
/// Every model and every decorator implements it; users hold transformations through
/// ICalibrationTransformatorPtr. The const operations may run on many threads at once; the setters
/// are not synchronised. Two-vector forms take the source first and resize the destination to the
/// source's length; one-vector forms convert in place.
class ICalibrationTransformator : public virtual ICloneable {
public:
  /// 1 TOF1, 2 ion trap, 3 FTMS, 4 linear, 6 PSD, 7 ZELT1, 9 TOF1 temperature-compensated,
  /// 10 ZELT2, 12 TOF2, 13 TOF2 temperature-compensated; taken from the functional constants.
  virtual int GetStrategyID() const = 0;
  /// Added to every index before it is turned into a raw value.
  virtual double GetIndexOffset() const = 0;
  /// A fresh copy of the functional constants, or an empty pointer.
  virtual boost::shared_ptr<ICalibrationConstantsFunctional> GetFunctionalConstants() const = 0;
  /// A fresh copy of the physical constants, or an empty pointer.
  virtual boost::shared_ptr<ICalibrationConstantsPhysical> GetPhysicalConstants() const = 0;
  /// A fresh copy of the measurement mode of a reference calibration, or an empty pointer.
  virtual boost::shared_ptr<IMeasurementModeInfo> GetMeasurementModeInfo() const = 0;
  /// Stores a copy; an empty pointer detaches the record.
  virtual void SetMeasurementModeInfo(boost::shared_ptr<IMeasurementModeInfo> const& info) = 0;
  virtual int GetCalibMode() const = 0;
  virtual void SetCalibMode(int const& calibMode) = 0;
  /// Same model with equal constants (index offset and measurement mode take no part).
  virtual bool Equals(ICalibrationTransformator const& other) const = 0;
  virtual void SetIndexOffset(double indexOffset) = 0;
  /// Moves the index offset into the constants and sets it to 0; every conversion stays the same.
  virtual void AssimilateIndexOffset() = 0;
  /// Hands two raw values to the physical constants, which move the raw value of index 0.
  virtual void AdaptRawIndexTransform(double raw, double rawSecond) = 0;

  virtual double MassToRaw(double mass) const = 0;
  virtual void MassToRaw(std::vector<double> const& masses, std::vector<double>& raws) const = 0;
  virtual void MassToRaw(std::vector<double>& values) const = 0;

  virtual double RawToMass(double raw) const = 0;
  virtual void RawToMass(std::vector<double> const& raws, std::vector<double>& masses) const = 0;
  virtual void RawToMass(std::vector<double>& values) const = 0;

  virtual int MassToIndex(double mass) const = 0;
  virtual void MassToIndex(std::vector<double> const& masses, std::vector<int>& indices) const = 0;

  virtual double MassToDIndex(double mass) const = 0;
  virtual void MassToDIndex(std::vector<double> const& masses, std::vector<double>& dIndices) const = 0;
  virtual void MassToDIndex(std::vector<double>& values) const = 0;

  virtual double DIndexToMass(double dIndex) const = 0;
  virtual void DIndexToMass(std::vector<double> const& dIndices, std::vector<double>& masses) const = 0;
  virtual void DIndexToMass(std::vector<double>& values) const = 0;

  /// What DIndexToMassInOrder learned of the order of the masses it wrote.
  enum class MassOrder {
    Ascending,     // each mass is >= the one before it and none is NaN
    NotAscending,  // some mass is below the one before it, or NaN
    Unchecked      // the conversion did not look
  };
  /// Converts `values` in place exactly as DIndexToMass(values) does (the same bits, the same
  /// failures) and, where a model can do so on the way, tells whether the masses ascend. This
  /// form converts and answers Unchecked.
  virtual MassOrder DIndexToMassInOrder(std::vector<double>& values) const;
  /// DIndexToMassInOrder of a copy of `dIndices` made in `masses` (the same bits, the same
  /// failures, the same verdict; on a failure `masses` holds what the in-place form leaves in the
  /// copy). This form copies and converts in place.
  virtual MassOrder DIndexToMassInOrder(std::vector<double> const& dIndices, std::vector<double>& masses) const;

  virtual double IndexToMass(int index) const = 0;
  virtual void IndexToMass(std::vector<int> const& indices, std::vector<double>& masses) const = 0;
  /// The masses of every index from first to last inclusive; last < first throws
  /// std::invalid_argument ("invalid transformation: range invalid: last < first").
  virtual void IndexToMass(int first, int last, std::vector<double>& masses) const = 0;

  /// The mass width that a window of `indexWidth` samples centred on the mass covers.
  virtual double IndexWidthToMass(double mass, double indexWidth) const = 0;
  /// The number of samples (fractional) that a mass window of `massWidth` centred on the mass covers.
  virtual double MassWidthToIndex(double mass, double massWidth) const = 0;

  virtual double IndexToRaw(int index) const = 0;
  virtual void IndexToRaw(std::vector<int> const& indices, std::vector<double>& raws) const = 0;

  virtual double DIndexToRaw(double dIndex) const = 0;
  virtual void DIndexToRaw(std::vector<double> const& dIndices, std::vector<double>& raws) const = 0;
  virtual void DIndexToRaw(std::vector<double>& values) const = 0;

  virtual int RawToIndex(double raw) const = 0;
  virtual void RawToIndex(std::vector<double> const& raws, std::vector<int>& indices) const = 0;

  virtual double RawToDIndex(double raw) const = 0;
  virtual void RawToDIndex(std::vector<double> const& raws, std::vector<double>& dIndices) const = 0;
  virtual void RawToDIndex(std::vector<double>& values) const = 0;

  /// The mass interval (low, high) around `massInside` on which mass-to-raw is strictly increasing.
  /// Throws std::runtime_error unless the model overrides it.
  virtual std::pair<double, double> monotonicMassRange(double massInside) const;
  /// The mass interval around `massInside` in which the model's round trip stays within
  /// `acceptableError`. Throws std::runtime_error unless the model overrides it.
  virtual std::pair<double, double> usableMassRange(double massInside, double acceptableError) const;

  /// A readable multi-line description.
  virtual std::string ToString() const = 0;
};

using ICalibrationTransformatorPtr = boost::shared_ptr<ICalibrationTransformator>;
using ICalibrationTransformatorConstPtr = boost::shared_ptr<ICalibrationTransformator const>;

}  // namespace qarn::calibration
