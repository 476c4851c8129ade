#pragma once

#include <datastructures/ftms_variables.hpp>
#include <datastructures/precursor_info.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CppSQLite3DB;

// The parts of the older-format sequential peak-list reader that do not depend on the peak-table
// type (implemented in the qdx2sql component).
namespace qarn::io::spr_details {

/// Closed retention-time (seconds) and isolation-m/z intervals that a reader may be restricted to.
struct ReadRanges {
  double rtLower = 0.0;
  double rtUpper = 0.0;
  double isolationMzLower = 0.0;
  double isolationMzUpper = 0.0;
};

/// The FTMS variables of the acquisition for peak-width estimation, or none when they are
/// incomplete (logged at WARN on "qarn.io.spr_details.readFtmsVariablesFromSqliteCache"). Errors of
/// the query itself propagate.
std::optional<qarn::algorithm::FtmsVariables> readFtmsVariablesFromSqliteCache(const std::shared_ptr<CppSQLite3DB>& db);

/// An array or transformator id stored in the cache, read as text: a decimal numeral with an
/// optional leading "+" that fits 64 bits. Anything else (empty, a sign "-", other characters, too
/// large) throws boost::bad_lexical_cast.
std::uint64_t parseStoredId(const char* text);

/// The row of the precursor query that belongs to the current spectrum.
struct PrecursorRow {
  std::int64_t spectrum = 0;
  double rt = 0.0;
  double collisionEnergy = 0.0;
  int charge = 0;
  bool isolationMzNull = false;
  double isolationMz = 0.0;
  double isolationWidth = 0.0;
  int polarity = 0;
  int fragmentationMode = 0;
};

/// The precursor record of a row: the isolation m/z re-expressed through `selected` when it is not
/// the spectrum's `raw` calibration, the charge signed by polarity, the fragmentation mode mapped
/// (0 -> 1, 1 -> 2, else 255 with a WARN line on `logger`).
qarn::algorithm::PrecursorInfo makePrecursorInfo(const PrecursorRow& row, const qarn::calibration::ICalibrationTransformator& raw,
                                                 const qarn::calibration::ICalibrationTransformator& selected,
                                                 qarn::logging::Logger& logger);

/// Widths stored in index units turned into m/z through `trafo`: w[i] = mass(index(mz[i]) + w[i]) - mz[i].
/// `mz` and `widths` must be equally long ("Columns all need to have the same length"). `edges`
/// is working memory (its content is replaced), kept by the caller so that spectra reuse it.
void indexWidthsToMz(const std::vector<double>& mz, std::vector<double>& widths,
                     const qarn::calibration::ICalibrationTransformator& trafo, std::vector<double>& edges);

/// Estimated widths in m/z, one per m/z value: from the FTMS variables for the FTMS families 512
/// and 513 (failing without them), else from the resolving power of family and revision.
void estimateWidths(const std::vector<double>& mz, std::vector<double>& widths, int family, int revision,
                    const std::optional<qarn::algorithm::FtmsVariables>& ftms);

/// True for the Fourier-transform instrument families.
inline bool isFtmsFamily(int family) { return family == 512 || family == 513; }

/// Throws Qdx2SqlFileFormatError naming the spectrum and the main file unless `values` (the m/z or
/// index column of a peak list) ascend; equal neighbours are allowed, NaN is not.
void checkAscending(const std::vector<double>& values, const char* what, std::int64_t spectrumId,
                    const boost::filesystem::path& analysisFile);
void checkAscending(const std::vector<float>& values, const char* what, std::int64_t spectrumId,
                    const boost::filesystem::path& analysisFile);

/// Marks in `unusable` (resized like `intensities`) the peaks whose intensity is not finite or is
/// negative; returns their number (0 leaves `unusable` empty).
std::size_t markUnusableIntensities(const std::vector<float>& intensities, std::vector<char>& unusable);
std::size_t markUnusableIntensities(const std::vector<double>& intensities, std::vector<char>& unusable);

/// The one WARN of a spectrum whose unusable peaks are dropped.
void warnUnusableIntensities(qarn::logging::Logger& logger, std::int64_t spectrumId,
                             const boost::filesystem::path& analysisFile, std::size_t dropped, std::size_t peaks);

/// Removes the rows marked in `unusable` from `column` (a column as long as the marks; an empty
/// column, one the block does not hold, stays empty).
template <class T>
void dropMarkedRows(std::vector<T>& column, const std::vector<char>& unusable) {
  if (column.size() != unusable.size()) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < column.size(); ++i) {
    if (!unusable[i]) column[kept++] = column[i];
  }
  column.resize(kept);
}

}  // namespace qarn::io::spr_details
