/*
 * Converts between m/z and detector index for two kinds of instrument and produces the calibration
 * blobs that let a reader do the same. An MzAxis holds either a time-of-flight or a
 * Fourier-transform calibration, chosen by its factory function, and the ftms_ flag routes most
 * calls. scaled() and delayed() return altered copies and leave the original as it was.
 */
#include <qdxsynth/mz_axis.hpp>

#include <cmath>
#include <stdexcept>

namespace qdxsynth {

double FtmsCalibration::step() const {
  // Mode 0 puts the last index exactly on frequencyLow, mode 4 stops one step above it. A width of
  // 100 with size 101 in mode 0 gives a step of -1. The sign is negative because index 0 is the
  // highest frequency, hence the lowest m/z.
  const double divisor = calibrationMode == 4 ? static_cast<double>(size) : static_cast<double>(size) - 1.0;
  return -frequencyWidth / divisor;
}

double FtmsCalibration::massToIndex(double mz) const {
  const double frequency = frequencyHigh / mz - beta;
  return (frequency - (frequencyLow + frequencyWidth)) / step();
}

double FtmsCalibration::indexToMass(double index) const {
  const double frequency = (frequencyLow + frequencyWidth) + index * step();
  return frequencyHigh / (frequency + beta);
}

FtmsCalibration FtmsCalibration::scaled(double epsilon) const {
  FtmsCalibration c = *this;
  // m/z is proportional to frequencyHigh, so an epsilon of 5e-6 turns the m/z 1000 of an index
  // into 1000.005.
  c.frequencyHigh = frequencyHigh * (1.0 + epsilon);
  return c;
}

FtmsBlobConstants FtmsCalibration::blobConstants() const {
  FtmsBlobConstants k;
  k.calibrationMode = calibrationMode;
  k.beta = beta;
  k.frequencyHigh = frequencyHigh;
  k.size = size;
  k.rawMode = 0;
  k.frequencyLow = frequencyLow;
  k.frequencyWidth = frequencyWidth;
  return k;
}

MzAxis MzAxis::timeOfFlight(const synthcommon::TofCalibration& calibration, int generation,
                            bool temperatureCompensated) {
  if (generation != 1 && generation != 2) {
    throw std::invalid_argument("time-of-flight generation must be 1 or 2");
  }
  if (generation == 2 &&
      (calibration.coefficients.c2 != 0.0 || calibration.coefficients.c3 != 0.0 || calibration.coefficients.dm != 0.0)) {
    throw std::invalid_argument("a second-generation calibration is written as the linear model (c2 = c3 = dm = 0)");
  }
  // Generation 2 has already been held to zeros, so this can only refuse generation 1, which may
  // still carry a c2.
  if (calibration.coefficients.c3 != 0.0 || calibration.coefficients.dm != 0.0) {
    throw std::invalid_argument("a first-generation calibration has no c3 or dm");
  }
  MzAxis a;
  a.generation_ = generation;
  a.compensated_ = temperatureCompensated;
  a.tof_ = calibration;
  return a;
}

MzAxis MzAxis::fourierTransform(const FtmsCalibration& calibration) {
  // The negated comparisons also refuse NaN, and size >= 2 keeps the divisor size - 1 above zero.
  if (calibration.size < 2 || !(calibration.frequencyWidth > 0.0) || !(calibration.frequencyHigh > 0.0) ||
      (calibration.calibrationMode != 0 && calibration.calibrationMode != 4)) {
    throw std::invalid_argument("Fourier-transform calibration needs size >= 2, positive frequencies and mode 0 or 4");
  }
  MzAxis a;
  a.ftms_ = true;
  a.ftmsCalibration_ = calibration;
  return a;
}

double MzAxis::massToIndex(double mz, double g) const {
  return ftms_ ? ftmsCalibration_.massToIndex(mz) : tof_.massToIndex(mz, g);
}

double MzAxis::indexToMass(double index, double g) const {
  return ftms_ ? ftmsCalibration_.indexToMass(index) : tof_.indexToMass(index, g);
}

double MzAxis::indexPerMz(double mz, double g) const {
  // Central difference over one ppm to each side: at m/z 500 the two points are 0.001 apart.
  const double h = mz * 1.0e-6;
  return (massToIndex(mz + h, g) - massToIndex(mz - h, g)) / (2.0 * h);
}

MzAxis MzAxis::scaled(double epsilon) const {
  MzAxis a = *this;
  if (ftms_) {
    a.ftmsCalibration_ = ftmsCalibration_.scaled(epsilon);
  } else {
    a.tof_ = tof_.scaled(epsilon);
  }
  return a;
}

MzAxis MzAxis::delayed(double raw) const {
  MzAxis a = *this;
  a.tof_.delay += raw;
  return a;
}

// A factor of 1.0 leaves the coefficients unchanged when no compensation applies.
double MzAxis::temperatureFactor(double t1, double t2) const {
  return ftms_ || !compensated_ ? 1.0 : tof_.temperatureFactor(t1, t2);
}

TofBlobConstants MzAxis::tofConstants(double t1, double t2, bool reference, double drift) const {
  TofBlobConstants k;
  k.generation = generation_;
  k.timeDelay = tof_.delay;
  k.timeBase = tof_.timebase;
  // The reference takes the coefficients as they are and ignores drift; a spectrum gets them
  // already corrected for its temperatures and drift.
  const synthcommon::TofCoefficients c =
      reference ? tof_.coefficients : tof_.compensated(temperatureFactor(t1, t2) * drift);
  k.c0 = c.c0;
  k.c1 = c.c1;
  k.c2 = c.c2;
  k.c3 = c.c3;
  k.dm = c.dm;
  k.calibrationMode = generation_ == 1 ? 6 : 19;
  if (compensated_) {
    TemperatureCompensation t;
    t.mode = 3;
    // Only the reference carries the correction factors; a spectrum records just its two
    // temperatures.
    if (reference) {
      t.temperatures = {tof_.referenceT1, tof_.referenceT2};
      t.correctionFactors = {tof_.dC1, tof_.dC2};
    } else {
      t.temperatures = {t1, t2};
    }
    k.temperature = t;
  }
  return k;
}

std::vector<std::uint8_t> MzAxis::spectrumBlob(double t1, double t2, double drift) const {
  if (ftms_) {
    return ftmsBlob(ftmsCalibration_.blobConstants());
  }
  return tofBlob(tofConstants(t1, t2, false, drift));
}

std::vector<std::uint8_t> MzAxis::referenceBlob(const MeasurementMode& mode) const {
  if (ftms_) {
    return {};
  }
  return tofReferenceBlob(tofConstants(tof_.referenceT1, tof_.referenceT2, true), mode);
}

}  // namespace qdxsynth
