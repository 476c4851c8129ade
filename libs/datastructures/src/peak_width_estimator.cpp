/*
 * Estimates how wide a peak is at a given m/z from a behavior and a single parameter.
 * makePeakWidthEstimator picks a constant resolution by instrument family and revision, and
 * calculateFTMSconstant derives a constant from FTMS variables and returns it to the caller. The
 * array form has to match the scalar form bit for bit, so their formulas, including the order of
 * multiplication, must change together.
 */
#include <datastructures/peak_width_estimator.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <vector>

namespace qarn::algorithm {

namespace {

using qarn::logging::Level;
using qarn::logging::Logger;
using qarn::logging::LoggerStream;

// Resolving power of one group of instrument families: by revision 0, 1, ...; `other` for every
// revision not listed (negative ones included), announced with `name` when it is given.
struct ResolutionByRevision {
  // An initializer_list only refers to its elements; they live as long as the table because its
  // entries are brace-initialised in place.
  std::initializer_list<int> families;
  std::initializer_list<double> byRevision;
  double other;
  char const* name;
  // Repeats `other` as log text, so both change together.
  char const* otherText;
};

// Family 1 with revision 1 gives 15000; with revision 2 or -1 it gives 16000 and a log line. An
// empty list sends every revision to `other`, and a null name keeps that silent. Each family
// stands in one row only, as the search stops at the first match.
ResolutionByRevision const resolutionTable[] = {
    {{1}, {10000, 15000}, 16000, "Brennox", "16000"},
    {{2}, {12000, 17500}, 18000, "Brennox-Q", "18000"},
    {{4, 5}, {}, 40000, nullptr, nullptr},
    {{6, 16}, {40000, 55000, 60000, 65000}, 66000, "Fendral", "66000"},
    {{7, 9}, {40000, 50000}, 51000, "Solvant", "51000"},
    {{8}, {}, 21000, nullptr, nullptr},
    {{256, 264}, {}, 10000, nullptr, nullptr},
    {{257, 258}, {}, 20000, nullptr, nullptr},
};

constexpr double unknownInstrumentResolution = 50000;

}  // namespace

std::string PeakWidthBehavior::toString(type behavior) {
  switch (behavior) {
    case constantResolution: return "constantResolution";
    case constantWidth: return "constantWidth";
    case ftmw: return "ftmw";
  }
  // Reached only by a value outside the enumerators; here that throws, whereas the width estimate
  // logs and returns NaN.
  QARN_THROW(std::runtime_error("Unexpected PeakWidthBehavior."));
}

double PeakWidthEstimator::getEstimatedPeakWidthInDa(double mz) const {
  switch (behavior) {
    // At mz 1000, a parameter of 50000 gives 0.02.
    case PeakWidthBehavior::constantResolution: return mz * (1.0 / parameter);
    case PeakWidthBehavior::constantWidth: return parameter;
    // The width grows with the square of mz: twice the mz gives four times the width.
    case PeakWidthBehavior::ftmw: return mz * (parameter * mz);
  }
  auto logger = Logger::getLogger("qarn.algorithm.PeakWidthEstimation");
  LoggerStream(logger, Level::WARN) << "Undefined peak width behavior (why is this happening?).";
  return std::numeric_limits<double>::quiet_NaN();
}

void PeakWidthEstimator::getEstimatedPeakWidthsInDa(double const* mz, double* widths, std::size_t count) const {
  switch (behavior) {
    case PeakWidthBehavior::constantResolution: {
      // The scalar form rounds 1/R before it multiplies; so does this. Two at a time where SSE2
      // is there (a multiplication has the same bits in a vector lane); each pair is read before
      // it is written, as `widths` may be `mz`.
      double const perDa = 1.0 / parameter;
      std::size_t i = 0;
#if defined(__SSE2__)
      __m128d const factor = _mm_set1_pd(perDa);
      // With count 5 this handles 0 to 3 and leaves 4 to the loop below, which does everything
      // without SSE2. The unaligned load and store do not need 16-byte aligned arrays.
      for (; i + 2 <= count; i += 2) _mm_storeu_pd(widths + i, _mm_mul_pd(_mm_loadu_pd(mz + i), factor));
#endif
      for (; i < count; ++i) widths[i] = mz[i] * perDa;
      return;
    }
    case PeakWidthBehavior::constantWidth:
      for (std::size_t i = 0; i < count; ++i) widths[i] = parameter;
      return;
    case PeakWidthBehavior::ftmw:
      for (std::size_t i = 0; i < count; ++i) widths[i] = mz[i] * (parameter * mz[i]);
      return;
  }
  // An undefined behavior logs one warning per element and fills in NaN.
  for (std::size_t i = 0; i < count; ++i) widths[i] = getEstimatedPeakWidthInDa(mz[i]);
}

double PeakWidthEstimator::calculateFTMSconstant(FtmsVariables const& v) {
  auto logger = Logger::getLogger("qarn.algorithm.PeakWidthEstimation");
  if (!v.detectionMethod) {
    LoggerStream(logger, Level::DEBUG)
        << "Could not read detection method (DM) for FTMS dataset, assuming broadband detection.";
  } else if (*v.detectionMethod != 1) {
    QARN_THROW(std::runtime_error("Peakwidth estimation for FTMS Narrowband mode is not supported!"));
  }
  // A lower mass of 100 and a size of 1048576 give about 3.26e-8, halved to 1.63e-8 when the
  // condition below holds.
  double c = 1024.0 / ((v.lowerMass * 300.0) * v.dataAcquisitionSize);
  // ampStatus decides whenever it is present: 0 means off even if ampApplyQpe is 1.
  bool const ampOn = v.ampStatus ? *v.ampStatus == 1 : (v.ampApplyQpe && *v.ampApplyQpe == 1);
  // A missing phase mode does not prevent the halving, but a value other than 1 does.
  if (v.qpdEnabled == 1 && (!v.phaseMode || *v.phaseMode == 1) && ampOn) {
    LoggerStream(logger, Level::INFO)
        << "AMP enabled and windowing mode 2w - double resolution for peak width estimation.";
    c /= 2.0;
  }
  LoggerStream(logger, Level::INFO) << "Broadband FTMS data with lower mass (MW_low) = " << v.lowerMass
                                    << " and data acquisition size (TD) = " << v.dataAcquisitionSize
                                    << ", constant = " << c;
  return c;
}

PeakWidthEstimator makePeakWidthEstimator(QARN::InstrumentFamily family, int revision) {
  // Readers call this once per spectrum, from many threads: the logger, whose lookup takes a lock
  // shared by every thread, is fetched only where a line is written.
  char const* const loggerName = "qarn.algorithm.makePeakWidthEstimation";
  int const f = static_cast<int>(family);
  for (auto const& group : resolutionTable) {
    bool member = false;
    for (int g : group.families) member = member || g == f;
    if (!member) continue;
    if (revision >= 0 && static_cast<std::size_t>(revision) < group.byRevision.size())
      return {PeakWidthBehavior::constantResolution, group.byRevision.begin()[revision]};
    if (group.name != nullptr) {
      auto logger = Logger::getLogger(loggerName);
      LoggerStream(logger, Level::DEBUG) << "Detected new " << group.name << " instrument revision, using R = "
                                         << group.otherText;
    }
    return {PeakWidthBehavior::constantResolution, group.other};
  }
  auto logger = Logger::getLogger(loggerName);
  LoggerStream(logger, Level::DEBUG) << "Unknown instrument, using constant resolution (R = 50000)";
  return {PeakWidthBehavior::constantResolution, unknownInstrumentResolution};
}

}  // namespace qarn::algorithm
