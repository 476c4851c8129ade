#include <cluster-deisotoping/isotope_pattern_file.hpp>

#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/pattern_parameters.hpp>
#include <cluster-deisotoping/pattern_distance.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <istream>
#include <optional>
#include <span>
#include <sstream>

#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qarn::algorithm::cluster_deisotoping {

namespace {

namespace file = isotope_pattern_file;

constexpr std::int32_t kRowSize = 12;
constexpr std::int32_t kMassColumns = 6;

/// The "C" locale, so that numbers read the same whatever locale the process runs in.
locale_t cLocale() {
  static locale_t const locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) throwLogic("isotope-pattern file: the \"C\" locale is not available");
  return locale;
}

std::string where(std::string const& source, std::size_t line) {
  std::string text = source.empty() ? std::string() : source + ": ";
  return text + "line " + std::to_string(line);
}

void readRows(std::istream& in, std::vector<std::vector<double>>& rows, std::int32_t rowSize,
              std::string const& source) {
  // The line buffer: room for 1023 characters and the terminating zero.
  std::array<char, file::kMaxLineLength + 2> buffer{};
  std::vector<double> row;
  row.reserve(static_cast<std::size_t>(std::max(rowSize, 0)));
  for (std::size_t line = 1;; ++line) {
    in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (static_cast<std::size_t>(in.gcount()) > file::kMaxLineLength) {
      throwProcessing("readcsvBufferTooSmall", where(source, line));
    }
    if (!in) return;  // the end of the stream (nothing read), or a stream error
    row.clear();
    char const* cursor = buffer.data();
    for (;;) {
      char* end = nullptr;
      double const value = ::strtod_l(cursor, &end, cLocale());
      if (end == cursor) break;  // no number here: the row is complete
      if (row.size() == static_cast<std::size_t>(std::max(rowSize, 0))) {
        throwProcessing("readcsvWrongRowSize", where(source, line));
      }
      row.push_back(value);
      cursor = end;
    }
    if (static_cast<std::int32_t>(row.size()) != rowSize) {
      throwProcessing("readcsvWrongRowSize", where(source, line));
    }
    if (!row.empty()) rows.push_back(row);
  }
}

/// The whole file. A file that cannot be opened, is not a regular file or cannot be read fails
/// with "IsotopePatternFileNotFound" and the name as detail; a file above the size cap with the
/// same event, its detail giving the size and the cap.
std::string readRegularFile(std::string const& path) {
  auto const notFound = [&path]() { throwProcessing("IsotopePatternFileNotFound", path); };
  auto const tooLarge = [&path](std::uintmax_t size, bool atLeast) {
    throwProcessing("IsotopePatternFileNotFound",
                    path + ": " + (atLeast ? "more than " : "") + std::to_string(size) +
                        " bytes, above the cap of " + std::to_string(file::kMaxFileSize) +
                        " bytes (32 MiB) of an isotope-pattern file");
  };
  int const fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) notFound();
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } const closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) notFound();
  if (static_cast<std::uintmax_t>(info.st_size) > file::kMaxFileSize) tooLarge(static_cast<std::uintmax_t>(info.st_size), false);
  std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t used = 0;
  for (;;) {
    // A file that grew past the cap while it was read is refused too.
    if (used == text.size()) {
      if (used > file::kMaxFileSize) tooLarge(file::kMaxFileSize, true);
      text.resize(std::min<std::size_t>(file::kMaxFileSize + 1, used + 4096));
    }
    ssize_t const n = ::read(fd, text.data() + used, text.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) notFound();
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > file::kMaxFileSize) tooLarge(file::kMaxFileSize, true);
  text.resize(used);
  return text;
}

/// Refuses a row that cannot become a normalised pattern (the events name file and row).
void checkRow(std::span<double const> masses, std::span<double const> intensities, std::string const& source,
              std::size_t rowIndex) {
  auto const fail = [&](char const* what) {
    throwProcessing("gapInInputData", where(source, rowIndex + 1) + ": " + what);
  };
  if (masses.empty()) fail("no mass");
  for (double m : masses) {
    if (!std::isfinite(m) || m > file::kMaxMass) fail("a mass that is not a finite number up to 1e6");
    if (m < 0.0) fail("a negative mass");
  }
  // The pattern is scaled as IsotpPattern does: single-precision values, squares summed in double.
  double sumOfSquares = 0.0;
  for (double v : intensities) {
    auto const f = static_cast<float>(v);
    if (!std::isfinite(f)) fail("an intensity that is not a finite single-precision number");
    if (f < 0.0f) fail("a negative intensity");
    sumOfSquares += static_cast<double>(f * f);
  }
  if (!(sumOfSquares > 0.0) || !std::isfinite(sumOfSquares)) fail("intensities that cannot be normalised (all zero)");
}

/// The `getPatternSize` rule; none for a gap.
std::optional<std::int32_t> patternSize(std::vector<double> const& row, std::int32_t count) {
  std::size_t const n = std::min(row.size(), static_cast<std::size_t>(std::max(count, 0)));
  std::int32_t size = count;
  bool zeroSeen = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (row[i] == 0.0) {
      if (!zeroSeen) size = static_cast<std::int32_t>(i);
      zeroSeen = true;
    } else if (zeroSeen) {
      return std::nullopt;
    }
  }
  return size;
}

}  // namespace

void readcsv(std::istream& in, std::vector<std::vector<double>>& rows, std::int32_t rowSize) {
  readRows(in, rows, rowSize, std::string());
}

std::int32_t getPatternSize(std::vector<double> const& row, std::int32_t count) {
  std::optional<std::int32_t> const size = patternSize(row, count);
  if (!size) throwProcessing("gapInInputData", std::string());
  return *size;
}

void sortPatterns(std::vector<IsotpPattern>& patterns) {
  std::sort(patterns.begin(), patterns.end(),
            [](IsotpPattern const& a, IsotpPattern const& b) { return a.masses.front() < b.masses.front(); });
}

void readPatterns(PatternParameters const& parameters, std::vector<IsotpPattern>& all,
                  std::vector<IsotpPattern>& nonHalogen) {
  std::string const& name = parameters.isotopePatternsFile;
  std::vector<std::vector<double>> rows;
  {
    std::istringstream in(readRegularFile(name));
    readRows(in, rows, kRowSize, name);
  }
  // An empty file would leave the source without patterns, and every search fail at its first
  // seed far from the file.
  if (rows.empty()) throwProcessing("noPatternTrees", name + ": the file holds no isotope pattern");
  // Built aside: a failing row leaves the outputs as they were.
  std::vector<IsotpPattern> allRead;
  std::vector<IsotpPattern> nonHalogenRead;
  allRead.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<double> const& row = rows[i];
    std::optional<std::int32_t> const n = patternSize(row, kMassColumns);
    if (!n) throwProcessing("gapInInputData", where(name, i + 1) + ": a mass after a zero mass");
    auto const count = static_cast<std::size_t>(*n);
    std::span<double const> const masses(row.data(), count);
    std::span<double const> const intensities(row.data() + kMassColumns, count);
    checkRow(masses, intensities, name, i);
    allRead.emplace_back(masses, intensities, true, static_cast<std::uint64_t>(i));
    if (!isHalogenLike(intensities, static_cast<double>(parameters.halogenDelta))) {
      nonHalogenRead.push_back(allRead.back());
    }
  }
  sortPatterns(allRead);
  sortPatterns(nonHalogenRead);
  all = std::move(allRead);
  nonHalogen = std::move(nonHalogenRead);
}

}  // namespace qarn::algorithm::cluster_deisotoping
