/*
 * Fills and prints the record that describes how well a calibration fits its calibrants. Averaged
 * peaks are converted back to raw values and through both the final and the linear calibration,
 * and the differences, standard deviations and a sampled deviation curve are stored. Peaks without
 * a match are dropped first, so the stored peak lists are shorter than the reference list but
 * parallel to one another. Group statistics read those stored lists and must run after them. The
 * text report works from the record alone.
 */
#include <lcms-calibration/calibration_characteristics_lcms.hpp>

#include <lcms-calibration/detail/primary_calibration.hpp>

#include <calibration-core/utilities/i_calibration_utilities.hpp>

#include <qarn/logging/logger_stream.hpp>

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

namespace qarn::algorithm {

using qarn::logging::Level;
using qarn::logging::LoggerStream;
using namespace CalibrationCharacteristicsEnums;

// Starts with an inverted range so that any time replaces both ends. Without calibrants the
// inverted range is returned, with first greater than second.
std::pair<double, double> CalibrationCharacteristicsLCMS::getRTRangeOfCalibrants() const {
  double const largest = std::numeric_limits<double>::max();
  std::pair<double, double> range{largest, -largest};
  for (CharacteristicsPeakTable const& t : calibrantPeakTables) {
    for (double const rt : t.getColumn<tags::RT>()) {
      range.first = std::min(range.first, rt);
      range.second = std::max(range.second, rt);
    }
  }
  return range;
}

// Walks the complete reference list, so masses that were not found also get a line, marked with an
// empty box.
std::string CalibrationCharacteristicsLCMS::logCalibrationCharacteristics(std::string prefix) const {
  std::ostringstream out;
  out << "Calibration Characteristics:" << std::endl;
  out << prefix << (successfulCalibration ? "successfulCalibration: yes " : "successfulCalibration: no ")
      << (temperatureCompensated ? " (temperature compensation: yes)\n" : " (temperature compensation: no)\n");
  out << prefix << "best reference peak list index: " << bestReferencePeakListIndex << "\n";
  out << prefix << "CalibrationModel: " << CalibrationModel::toString(calibrationModel) << "\n";
  out << prefix << "PeakMatchingConstraints: " << PeakMatchingConstraints::toString(peakMatchingConstraints) << "\n";
  auto const [lowest, highest] = getRTRangeOfCalibrants();
  out << prefix << "calibrant RT range : [" << lowest << "," << highest << "] s" << "\n";
  out << prefix << "standardDeviation (bias corr): " << standardDeviationPpm << " ppm / " << standardDeviationDa << " Da\n";
  // Header and rows both depend on this flag, which keeps the tab-separated columns aligned.
  bool const withRetentionTimes = expectedRetentionTimeInterval.has_value() || measuredRetentionTime.has_value();
  out << prefix << "Calibrants:\n";
  out << prefix << "found\trefPeakMz\toldPeakMz\tnewPeakMz\tnewPeakMzDeviationALC\tstdDevAvgCalibrantMz\tlargestPeakIntensity"
      << (withRetentionTimes ? "\texpectedRetentionTimeInterval\tmeasuredRetentionTime\n" : "\n");
  // Prints NaN where a list is shorter than refPeakMz, so a partly filled record can still be
  // reported.
  auto const at = [](auto const& list, std::size_t j) { return j < list.size() ? list[j] : std::numeric_limits<double>::quiet_NaN(); };
  for (double const v : referenceMz) {
    // Exact comparison of doubles works because characterizeCalibration copies these values
    // unchanged from the reference list. A NaN reference equals nothing and is reported as not
    // found.
    auto const found = std::find(refPeakMz.begin(), refPeakMz.end(), v);
    if (found == refPeakMz.end()) {
      out.precision(10);
      out << prefix << "[ ]\t" << v << "\t\t\t\t\t\n";
      continue;
    }
    auto const j = static_cast<std::size_t>(found - refPeakMz.begin());
    // The precision stays set on the stream, so the group lines further down use ten digits as
    // well, while the lines above the table use the default.
    out.precision(10);
    out << prefix << "[x]\t" << refPeakMz[j] << "\t" << at(oldPeakMz, j) << "\t" << at(newPeakMz, j) << "\t"
        << at(newPeakMzDeviationALC, j) << "\t" << at(stdDevAvgCalibrantMz, j) << "\t" << at(largestPeakIntensity, j);
    if (withRetentionTimes) {
      double lower = std::numeric_limits<double>::quiet_NaN(), upper = lower;
      if (expectedRetentionTimeInterval && j < expectedRetentionTimeInterval->size()) {
        lower = (*expectedRetentionTimeInterval)[j].lower;
        upper = (*expectedRetentionTimeInterval)[j].upper;
      }
      double const measured = measuredRetentionTime ? at(*measuredRetentionTime, j) : std::numeric_limits<double>::quiet_NaN();
      out << "\t[" << lower << ", " << upper << "]\t" << measured << "\n";
    } else {
      out << "\n";
    }
  }
  out << std::endl;
  if (!peakGroupIds.empty()) {
    out << prefix << "PeakGroup IDs\tDeviation [Da]\tDeviation [ppm]\n";
    for (std::size_t g = 0; g < peakGroupIds.size(); ++g)
      out << prefix << peakGroupIds[g] << "\t" << at(peakGroupDeviationDa, g) << "\t" << at(peakGroupDeviationPpm, g)
          << std::endl;
  }
  for (ProcessingEvents::events const e : processingEvents)
    out << prefix << "Processing Event: " << ProcessingEvents::toString(e) << std::endl;
  return out.str();
}

// Builds the text once and hands it over as a single log entry, so the table is not split by other
// messages.
void CalibrationCharacteristicsLCMS::logCalibrationCharacteristics(qarn::logging::Logger& logger,
                                                                    qarn::logging::Level::type level,
                                                                    std::string const& prefix) const {
  std::string const report = logCalibrationCharacteristics(prefix);
  LoggerStream(logger, level) << report;
}

}  // namespace qarn::algorithm

namespace qarn::algorithm::details_lcmscalibration {

using namespace qarn::calibration;

// Row i of averaged must belong to referenceList[i]. The pointer groupIds may be null, in which
// case the group fields of the record are not touched.
void characterizeCalibration(qarn::logging::Logger& logger, std::vector<double> const& referenceList,
                             std::vector<std::int32_t> const* groupIds, std::vector<CalibrantPeakTable> const& calibrants,
                             AveragedCalibrantTable const& averaged, ICalibrationTransformatorPtr const& calibrated,
                             ICalibrationTransformatorPtr const& linear, std::uint64_t reportedCount,
                             CalibrationModel::model model, CalibrationCharacteristicsLCMS& record) {
  auto const& mz = averaged.getColumn<tags::MZ>();
  auto const& index = averaged.getColumn<tags::Index>();
  auto const& sd = averaged.getColumn<tags::StandardDeviation<tags::Mean<tags::MZ>>>();
  auto const& intensity = averaged.getColumn<tags::Intensity>();
  std::vector<double> raw, oldMz, refMz, sds, largest;
  std::vector<std::size_t> positions;
  std::size_t const rows = std::min(averaged.size(), referenceList.size());
  for (std::size_t i = 0; i < rows; ++i) {
    // A NaN m/z marks a reference mass without peaks. If the second of four is missing, positions
    // becomes 0, 2, 3, which later leads from a compact position back to the reference list and
    // its group ids.
    if (std::isnan(mz[i])) continue;
    // The averaged index is converted to a raw value, because both transformations below start
    // from raw values and not from the old m/z.
    raw.push_back(calibrated->DIndexToRaw(index[i]));
    oldMz.push_back(mz[i]);
    refMz.push_back(referenceList[i]);
    sds.push_back(sd[i]);
    largest.push_back(intensity[i]);
    positions.push_back(i);
  }
  std::vector<double> newMz;
  calibrated->RawToMass(raw, newMz);

  copyCalibrantPeakTable(calibrants, record.calibrantPeakTables);
  record.newPeakMz = newMz;
  record.oldPeakMz = oldMz;
  record.refPeakMz = refMz;
  record.referenceMz = referenceList;
  record.stdDevAvgCalibrantMz = sds;
  record.largestPeakIntensity = largest;
  std::vector<double> linearMz;
  linear->RawToMass(raw, linearMz);
  record.newPeakMzDeviationALC.assign(newMz.size(), 0.0);
  // Both masses come from the same raw value, so the difference shows only what the final model
  // adds to the linear one.
  for (std::size_t j = 0; j < newMz.size(); ++j) record.newPeakMzDeviationALC[j] = newMz[j] - linearMz[j];
  record.calibrationModel = model;

  // The standard deviations divide by the residual degrees of freedom, so they are given the
  // number of fitted coefficients.
  std::uint64_t const n = raw.size();
  std::uint64_t coefficients = CalibrationModel::numberOfCoefficients(model);
  // For a model without a known count, reportedCount is taken as the residual degrees of freedom:
  // 10 calibrants and a count of 7 give 3 coefficients. A count above n gives 0, since the
  // unsigned subtraction would wrap around.
  if (coefficients == 0) coefficients = n >= reportedCount ? n - reportedCount : 0;
  auto const utilities = createCalibrationUtilities();
  // Limited before the cast, so a large value is capped and not cut to its low bits.
  auto const parameters = static_cast<std::uint32_t>(std::min<std::uint64_t>(coefficients, UINT32_MAX));
  record.standardDeviationPpm = utilities->CalcStdDevInPPM(calibrated, raw, refMz, parameters);
  record.standardDeviationDa = utilities->CalcStdDev(calibrated, raw, refMz, parameters);
  LoggerStream(logger, Level::DEBUG) << "stddev new for individual peaks ppm: " << record.standardDeviationPpm;
  LoggerStream(logger, Level::DEBUG) << "stddev new for individual peaks Da: " << record.standardDeviationDa;

  record.calibrationMasses.clear();
  record.calibrationFunctionDeviation.clear();
  if (!refMz.empty()) {
    double lower, upper;
    if (refMz.size() == 1) {
      // A single calibrant has no neighbour to give a spacing, so the curve spans a factor of 1.2
      // either way: 1000 gives about 833.3 to 1200.
      upper = 1.2 * refMz[0];
      lower = refMz[0] / 1.2;
    } else {
      // Extends the range by half the distance between the two outermost calibrants, but not below
      // 50. Masses 300, 400 and 600 give 250 to 700. This reads the first and last two entries and
      // so expects ascending reference masses.
      lower = std::max(1.5 * refMz[0] - 0.5 * refMz[1], 50.0);
      upper = 1.5 * refMz.back() - 0.5 * refMz[refMz.size() - 2];
    }
    record.calibrationMasses.reserve(200);
    record.calibrationFunctionDeviation.reserve(200);
    for (int k = 0; k < 200; ++k) {
      // Dividing by 199 places the 200 points so that the first is lower and the last is upper.
      double const m = lower + k * (upper - lower) / 199.0;
      record.calibrationMasses.push_back(m);
      // Goes from mass to raw with the final calibration and back with the linear one, so the
      // curve has the same sign and meaning as newPeakMzDeviationALC.
      record.calibrationFunctionDeviation.push_back(m - linear->RawToMass(calibrated->MassToRaw(m)));
    }
  }
  if (groupIds != nullptr) groupAttributeCalculation(*groupIds, positions, record);
  ReportAndCalculateAdditionalCharacteristics(logger, newMz, oldMz, refMz, sds);
}

// Computes intensity-weighted mean deviations per group. Entry j of the record's lists belongs to
// group groupIds[positions[j]]. The three result lists are replaced together and stay parallel;
// empty groupIds leaves them empty.
void groupAttributeCalculation(std::vector<std::int32_t> const& groupIds, std::vector<std::size_t> const& positions,
                               CalibrationCharacteristicsLCMS& record) {
  std::vector<double> da, ppm;
  std::vector<std::uint64_t> ids;
  if (!groupIds.empty()) {
    auto const [lo, hi] = std::minmax_element(groupIds.begin(), groupIds.end());
    // The 64-bit counter can step past the largest 32-bit id without overflowing. All values
    // between the smallest and largest id are tried, so widely spread ids cost time.
    for (std::int64_t id = *lo; id <= *hi; ++id) {
      double w = 0.0, d = 0.0, m = 0.0;
      bool any = false;
      for (std::size_t j = 0; j < positions.size(); ++j) {
        if (positions[j] >= groupIds.size() || groupIds[positions[j]] != id) continue;
        if (j >= record.largestPeakIntensity.size() || j >= record.newPeakMz.size() || j >= record.refPeakMz.size()) continue;
        double const intensity = record.largestPeakIntensity[j];
        w += intensity;
        d += (record.newPeakMz[j] - record.refPeakMz[j]) * intensity;
        m += record.refPeakMz[j] * intensity;
        any = true;
      }
      // Ids that are unused or have no matched calibrant get no entry, which also avoids a
      // division by a zero weight sum.
      if (!any) continue;
      da.push_back(d / w);
      // Deviations of 0.001 with weight 3 and 0.005 with weight 1 give 0.002; at a weighted mean
      // mass of 500 that is 4 ppm.
      ppm.push_back(1e6 * (d / w) / (m / w));
      ids.push_back(static_cast<std::uint64_t>(id));
    }
  }
  record.peakGroupDeviationDa = std::move(da);
  record.peakGroupDeviationPpm = std::move(ppm);
  record.peakGroupIds = std::move(ids);
}

void ReportAndCalculateAdditionalCharacteristics(qarn::logging::Logger& logger, std::vector<double> const& newMz,
                                                 std::vector<double> const& oldMz, std::vector<double> const& referenceMz,
                                                 std::vector<double> const& standardDeviations) {
  // Nothing is stored or returned, so the whole calculation is skipped when its messages would not
  // be written.
  if (!logger.isEnabled(Level::DEBUG)) return;
  // Limits all indexing to the shortest of the four lists.
  std::size_t const n = std::min({newMz.size(), oldMz.size(), referenceMz.size(), standardDeviations.size()});
  if (n == 0) return;
  double maxDeviation = 0.0, sumDeviation = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    double const d = std::abs(newMz[i] - referenceMz[i]);
    maxDeviation = std::max(maxDeviation, d);
    sumDeviation += d;
  }
  LoggerStream(logger, Level::DEBUG) << "max deviation for calibrants: " << maxDeviation << " Da";
  LoggerStream(logger, Level::DEBUG) << "mean deviation for calibration: " << sumDeviation / static_cast<double>(n) << " Da";
  double sumPpm = 0.0, sumRelative = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    // Positive when the new mass is below the reference, the opposite sign to the group
    // deviations, which use new minus reference.
    double const p = (referenceMz[i] - newMz[i]) * 1e6 / referenceMz[i];
    double const s = standardDeviations[i] * 1e6 / referenceMz[i];
    sumPpm += std::abs(p);
    sumRelative += s;
    LoggerStream(logger, Level::DEBUG)
        << (boost::format(" mz=%9.4f: old=%9.4f new=%9.4f (ref-new)=%+.4fppm weighted stddev(mean)=%+.4fppm") %
            referenceMz[i] % oldMz[i] % newMz[i] % p % s)
               .str();
  }
  LoggerStream(logger, Level::DEBUG) << "mean abs dev ref-new m/z / ppm " << sumPpm / static_cast<double>(n)
                                     << " MAD from std dev new m/z / ppm "
                                     << 0.797884516813182 * sumRelative / static_cast<double>(n);
}

}  // namespace qarn::algorithm::details_lcmscalibration
