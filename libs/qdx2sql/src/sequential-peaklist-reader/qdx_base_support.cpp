/*
 * Turns what the cache stores into what the peak-list reader works with: ids parsed from text,
 * FTMS variables, precursor descriptions and peak widths in m/z, and it checks value and intensity
 * columns before use. The functions are free and share no state; results go back by value or into
 * vectors the caller passes in. QdxSpectrumCursor reads the FTMS variables once per opened cache
 * and parses ids through parseStoredId as spectra are visited. Malformed ids, unequal column
 * lengths and disordered values end in exceptions, while unusable intensities are only flagged and
 * counted, and missing FTMS variables stop nothing until estimateWidths needs them.
 */
#include <io/sequential-peaklist-reader/internal/qdx_base_support.hpp>

#include "sequential-peaklist-reader/column_scans.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <datastructures/peak_width_estimator.hpp>

#include <qarn/io/generic_property_map.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace qarn::io::spr_details {

namespace {

using logging::Level;
using logging::LoggerStream;

// Raises the exception type boost::lexical_cast uses for a failed string to uint64 conversion, so
// a handler written for that cast also catches a bad stored id.
[[noreturn]] void throwNotAnId() {
  QARN_THROW(boost::bad_lexical_cast(typeid(std::string), typeid(std::uint64_t)));
}

// Guards loops that index one column by another's positions; without it a shorter column would be
// read past its end.
void requireEqualLengths(std::size_t a, std::size_t b) {
  if (a != b) QARN_THROW(std::runtime_error("Columns all need to have the same length"));
}

}  // namespace

// Gives nullopt, after a warning, only when the values read cannot be turned into variables. The
// query and the reading of its rows stand before the try, so a database error still reaches the
// caller as an exception.
std::optional<qarn::algorithm::FtmsVariables> readFtmsVariablesFromSqliteCache(const std::shared_ptr<CppSQLite3DB>& db) {
  logging::Logger logger = logging::Logger::getLogger("qarn.io.spr_details.readFtmsVariablesFromSqliteCache");
  const std::string select =
      "SELECT distinct sv.Variable, psv.Value FROM PerSpectrumVariables psv join SupportedVariables sv on  psv.Variable "
      "= sv.Variable where sv.PermanentName in (";
  // The log shows the names; the statement binds them.
  LoggerStream(logger, Level::DEBUG) << select << qarn::algorithm::FtmsVariables::getListOfPermanentNamesAsString() << ")";
  CppSQLite3Statement statement =
      db->compileStatement(select + qarn::algorithm::FtmsVariables::getPermanentNamesPlaceholders() + ")");
  qarn::algorithm::FtmsVariables::bindPermanentNames(statement);
  CppSQLite3Query rows = statement.execQuery();
  const PropertyMapReader reader(db);
  const auto values = reader.getPermanentNameValueMapFromQueryResult(rows);
  try {
    qarn::algorithm::FtmsVariables variables;
    variables.setVariableValues(values);
    return variables;
  } catch (const std::exception& e) {
    LoggerStream(logger, Level::WARN) << "Error while reading FTMS variables for peak width estimation: " << e.what();
    return std::nullopt;
  }
}

// Accepts one optional '+' followed by at least one digit, up to the end of the text. Null, empty
// text, a lone "+", a minus sign, blanks and trailing characters all throw; leading zeros are
// allowed, so "+007" gives 7.
std::uint64_t parseStoredId(const char* text) {
  if (!text) throwNotAnId();
  const char* p = text;
  if (*p == '+') ++p;
  if (*p == '\0') throwNotAnId();
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') throwNotAnId();
    const std::uint64_t digit = static_cast<std::uint64_t>(*p - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. With value
    // 1844674407370955161 a next digit 5 passes and gives the largest uint64, while a 6 lowers the
    // limit to 1844674407370955160 and throws.
    if (value > (kMax - digit) / 10) throwNotAnId();
    value = value * 10 + digit;
  }
  return value;
}

qarn::algorithm::PrecursorInfo makePrecursorInfo(const PrecursorRow& row, const qarn::calibration::ICalibrationTransformator& raw,
                                                 const qarn::calibration::ICalibrationTransformator& selected,
                                                 qarn::logging::Logger& logger) {
  double mz = row.isolationMz;
  // The index must come from the stored mass through the raw calibration, before mz is replaced:
  // it is the common ground from which the selected calibration computes its own mass.
  const double isolationIndex = raw.MassToDIndex(mz);
  // The stored isolation mass is re-expressed in the calibration in use.
  if (!raw.Equals(selected)) mz = selected.DIndexToMass(isolationIndex);
  // Stored mode 0 becomes 1 and 1 becomes 2; anything else keeps 255 and is logged. That includes
  // the -1 the cursor's query supplies when the cache does not know the fragmentation mode
  // variable.
  int mode = 255;
  if (row.fragmentationMode == 0) {
    mode = 1;
  } else if (row.fragmentationMode == 1) {
    mode = 2;
  } else {
    LoggerStream(logger, Level::WARN) << "Precursor #" << row.spectrum << ": unknown fragmentation mode.";
  }
  qarn::algorithm::PrecursorInfo info;
  info.number = static_cast<unsigned long>(row.spectrum);
  info.rt = row.rt;
  info.collisionEnergy = std::abs(row.collisionEnergy);
  // Polarity 1 makes a positive charge negative: 2 becomes -2. A charge already negative, or 0 for
  // none, is left alone, so the sign is not flipped twice.
  info.charge = row.charge > 0 && row.polarity == 1 ? -row.charge : row.charge;
  info.monoisotopicMz = mz;
  info.isolationMz = mz;
  info.isolationIndex = isolationIndex;
  // The window is centred on the re-expressed mass, with the stored width taken as its full
  // extent: mass 500 and width 3 give 498.5 to 501.5.
  info.isolationWindowLower = mz - row.isolationWidth / 2.0;
  info.isolationWindowUpper = mz + row.isolationWidth / 2.0;
  info.fragmentationMode = mode;
  return info;
}

// Replaces widths given in index units by widths in m/z, in place. Because a width's size in m/z
// depends on where it lies, each peak's position plus its width is converted back to a mass and
// the peak's own m/z subtracted. The edges vector is scratch space the caller can reuse between
// spectra.
void indexWidthsToMz(const std::vector<double>& mz, std::vector<double>& widths,
                     const qarn::calibration::ICalibrationTransformator& trafo, std::vector<double>& edges) {
  requireEqualLengths(widths.size(), mz.size());
  trafo.MassToDIndex(mz, edges);
  for (std::size_t i = 0; i < edges.size(); ++i) edges[i] += widths[i];
  trafo.DIndexToMass(edges);
  for (std::size_t i = 0; i < edges.size(); ++i) widths[i] = edges[i] - mz[i];
}

// Overwrites widths with one estimate per m/z value, whatever it held before. FTMS families need
// the variables and ignore the revision; other families ignore the variables.
void estimateWidths(const std::vector<double>& mz, std::vector<double>& widths, int family, int revision,
                    const std::optional<qarn::algorithm::FtmsVariables>& ftms) {
  qarn::algorithm::PeakWidthEstimator estimator;
  if (isFtmsFamily(family)) {
    if (!ftms) {
      QARN_THROW(std::runtime_error("Ftms data does not contain peak widths, and not enough information to estimate "
                                    "it. Check the log for more details."));
    }
    estimator.behavior = qarn::algorithm::PeakWidthBehavior::ftmw;
    estimator.parameter = qarn::algorithm::PeakWidthEstimator::calculateFTMSconstant(*ftms);
  } else {
    estimator = qarn::algorithm::makePeakWidthEstimator(static_cast<QARN::InstrumentFamily>(family), revision);
  }
  widths.resize(mz.size());
  estimator.getEstimatedPeakWidthsInDa(mz.data(), widths.data(), mz.size());
}

namespace {

// The quick column test settles the normal case; the loop runs only after it fails, to find the
// first offending peak for the message. For 100, 101, 100.5 it reports peak 2 after 101. Peaks
// count from 0, and an empty column passes.
template <class T>
void checkAscendingValues(const std::vector<T>& values, const char* what, std::int64_t spectrumId,
                          const boost::filesystem::path& analysisFile) {
  if (columnAscends(values.data(), values.size())) return;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // NaN fails both comparisons, so it is refused wherever it stands.
    const bool ordered = i == 0 ? !std::isnan(values[0]) : values[i] >= values[i - 1];
    if (ordered) continue;
    tims::withFilePath(analysisFile.string(), [&] {
      QARN_THROW(Qdx2SqlFileFormatError(
          "Line spectrum " + std::to_string(spectrumId) + " of '" + analysisFile.string() + "' holds its " + what +
          " values out of ascending order: peak " + std::to_string(i) + " has " + std::to_string(values[i]) +
          (i == 0 ? std::string() : " after " + std::to_string(values[i - 1])) + "."));
    });
  }
}

}  // namespace

void checkAscending(const std::vector<double>& values, const char* what, std::int64_t spectrumId,
                    const boost::filesystem::path& analysisFile) {
  checkAscendingValues(values, what, spectrumId, analysisFile);
}

namespace {

// Returns how many values were flagged. On 0 the flag vector is left empty, not filled with zeros,
// so a caller must look at the count before indexing it. The values 5, -1, NaN, -0.0 give flags 0,
// 1, 1, 0 and the result 2.
template <class T>
std::size_t markUnusable(const std::vector<T>& intensities, std::vector<char>& unusable) {
  // A whole-column test first: damaged spectra are rare, and an intact one allocates nothing.
  unusable.clear();
  const std::size_t n = intensities.size();
  if (!columnHasUnusable(intensities.data(), n)) return 0;
  unusable.resize(n);
  std::size_t marked = 0;
  for (std::size_t k = 0; k < n; ++k) {
    unusable[k] = isUnusableValue(intensities[k]);
    marked += unusable[k] ? 1 : 0;
  }
  return marked;
}

}  // namespace

std::size_t markUnusableIntensities(const std::vector<float>& intensities, std::vector<char>& unusable) {
  return markUnusable(intensities, unusable);
}

std::size_t markUnusableIntensities(const std::vector<double>& intensities, std::vector<char>& unusable) {
  return markUnusable(intensities, unusable);
}

// Only logs, one line for the whole spectrum; the counts come from the caller.
void warnUnusableIntensities(qarn::logging::Logger& logger, std::int64_t spectrumId,
                             const boost::filesystem::path& analysisFile, std::size_t dropped, std::size_t peaks) {
  logging::LoggerStream(logger, logging::Level::WARN)
      << "Line spectrum " << spectrumId << " of '" << analysisFile.string() << "': " << dropped << " of " << peaks
      << " peaks have an intensity that is not finite or is negative; they are dropped.";
}

void checkAscending(const std::vector<float>& values, const char* what, std::int64_t spectrumId,
                    const boost::filesystem::path& analysisFile) {
  checkAscendingValues(values, what, spectrumId, analysisFile);
}

}  // namespace qarn::io::spr_details
