#pragma once

#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>
#include <calibration-core/interfaces/i_cloneable.hpp>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

namespace qarn::calibration {

/// The input of one calibration fit: the raw detector values of the calibrant peaks, the reference
/// m/z each is to be mapped to (parallel lists, entry i with entry i), and the physical constants of
/// the acquisition. A plain holder: no setter checks its argument (the calibrators validate).
///
/// The constants objects are shared, never copied: getters hand out another handle to the same
/// object, and a clone shares them with its source. The lists are copied in and out.
class ICalibrationData : public virtual ICloneable {
public:
  virtual std::vector<double> GetRawValues() const = 0;
  virtual void SetRawValues(std::vector<double> const& rawValues) = 0;
  virtual std::vector<double> GetReferenceMZ() const = 0;
  virtual void SetReferenceMZ(std::vector<double> const& referenceMZ) = 0;
  virtual ICalibrationConstantsPhysicalPtr GetPhysicalConstants() const = 0;
  /// Stores the handle, unchecked and uncopied.
  virtual void SetPhysicalConstants(ICalibrationConstantsPhysicalPtr const& physical) = 0;
};

/// Time-of-flight calibration data. Time delay and time base live in the physical constants, which
/// must be time-of-flight constants: the accessors read and write them there (so in every record
/// sharing that object). Other constants, or none, make them throw std::runtime_error.
class ICalibrationDataTOF : public virtual ICalibrationData {
public:
  virtual double GetTimeDelay() const = 0;
  virtual void SetTimeDelay(double const& timeDelay) = 0;
  virtual double GetTimeBase() const = 0;
  virtual void SetTimeBase(double const& timeBase) = 0;
  /// The start values of a fit and the model of the time-shift and time-ratio modes; empty by
  /// default. Shared, not copied.
  virtual ICalibrationConstantsFunctionalPtr GetFallbackFunctionalConstants() const = 0;
  virtual void SetFallbackFunctionalConstants(ICalibrationConstantsFunctionalPtr const& functional) = 0;
  virtual std::vector<double> GetWeights() const = 0;
  virtual void SetWeights(std::vector<double> const& weights) = 0;
};

/// High-precision calibration data: time-of-flight data with the order of the correction polynomial.
/// The record also offers ICalibrationDataTOF over the same fields.
class ICalibrationDataHPC : public virtual ICalibrationData {
public:
  virtual double GetTimeDelay() const = 0;
  virtual void SetTimeDelay(double const& timeDelay) = 0;
  virtual double GetTimeBase() const = 0;
  virtual void SetTimeBase(double const& timeBase) = 0;
  virtual std::uint64_t GetOrderPolynomial() const = 0;
  virtual void SetOrderPolynomial(std::uint64_t order) = 0;
};

/// Ion-trap calibration data. Begin raw mass and measurements per raw mass live in the physical
/// constants, which must be ion-trap constants (else the accessors throw std::runtime_error).
class ICalibrationDataHalvery : public virtual ICalibrationData {
public:
  virtual double GetBeginRawMass() const = 0;
  virtual void SetBeginRawMass(double const& beginRawMass) = 0;
  virtual double GetMeasurementsPerRawMass() const = 0;
  virtual void SetMeasurementsPerRawMass(double const& measurementsPerRawMass) = 0;
};

using ICalibrationDataPtr = boost::shared_ptr<ICalibrationData>;
using ICalibrationDataTOFPtr = boost::shared_ptr<ICalibrationDataTOF>;
using ICalibrationDataHPCPtr = boost::shared_ptr<ICalibrationDataHPC>;
using ICalibrationDataHalveryPtr = boost::shared_ptr<ICalibrationDataHalvery>;

}  // namespace qarn::calibration
