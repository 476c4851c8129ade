#pragma once

#include <cstddef>
#include <filesystem>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace featurescore {

/// A malformed line of an MGF file: the message starts with "<name>:<line>: ".
class MgfFormatError : public std::runtime_error {
public:
  MgfFormatError(const std::string& name, std::size_t line, const std::string& problem)
      : std::runtime_error(name + ":" + std::to_string(line) + ": " + problem), line_(line) {}
  std::size_t line() const { return line_; }

private:
  std::size_t line_;
};

/// One precursor mass of a record: "PEPMASS=<m/z>[ <intensity>[ <charge>]]".
struct MgfPepmass {
  double mz = 0.0;
  std::optional<int> charge;  ///< signed; absent or "0" leaves it empty
  std::size_t line = 0;
};

struct MgfPeak {
  double mz = 0.0;
  double intensity = 0.0;
  std::optional<int> charge;  ///< the third field; "0" and a missing field leave it empty
};

/// One "BEGIN IONS" ... "END IONS" record.
struct MgfRecord {
  std::size_t beginLine = 0;
  std::vector<std::pair<std::string, std::string>> headers;  ///< every key=value line, in order
  std::vector<MgfPepmass> pepmass;
  std::optional<int> charge;      ///< "CHARGE=<n><+|->", signed
  std::optional<double> rtSeconds;  ///< "RTINSECONDS="
  std::vector<MgfPeak> peaks;
};

/// Reads an MGF text strictly, as this project's MGF writer produces it: every line ends with a
/// line feed (no carriage return); outside records only "BEGIN IONS" lines; inside a record the
/// header lines (KEY=value with KEY of capitals, digits and '_', or the "Cmpd <n> " lines of a
/// multi-peptide title) come before the peak lines; a peak line is "<m/z> <intensity>" with an
/// optional " <charge>" ("0" or a count followed by '+' or '-'), fields separated by one blank;
/// PEPMASS, RTINSECONDS and CHARGE values parse as numbers of these forms; RTINSECONDS and CHARGE
/// appear at most once; every record ends with "END IONS". The first violation throws
/// MgfFormatError with its line number; `name` names the source in messages.
std::vector<MgfRecord> parseMgf(std::istream& in, const std::string& name);

/// parseMgf on a file; a file that cannot be opened throws std::runtime_error naming it.
std::vector<MgfRecord> readMgf(const std::filesystem::path& file);

}  // namespace featurescore
