#include <chemicaltools/chem_tools_exceptions.hpp>
#include <chemicaltools/perio_tab.hpp>

#include "c_numbers.hpp"

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <istream>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace qarn::algorithm {

namespace {

using chemicaltools_detail::cStrtod;
using chemicaltools_detail::cStrtol;

char const* const kStreamLogger = "qarn.algorithm.PerioTab.InitPerioTabStream";

std::vector<std::string> splitFields(std::string const& line) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    std::size_t const start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// The second non-empty piece of the line split at '$', when there is one.
bool secondDollarPiece(std::string const& line, std::string& piece) {
  int found = 0;
  std::size_t i = 0;
  while (i <= line.size()) {
    std::size_t const end = std::min(line.find('$', i), line.size());
    if (end > i && ++found == 2) {
      piece = line.substr(i, end - i);
      return true;
    }
    i = end + 1;
  }
  return false;
}

// A valence field: strtol, clamped to the int range.
int readValence(std::string const& field) {
  long const value = cStrtol(field);
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

}  // namespace

bool PerioTab::scanline(eleminfo* record, std::string line) {
  // Empty lines, lines starting with a control character, a tab or a byte of 128 and above (a
  // byte-order mark included), blank lines and comments.
  if (line.empty() || static_cast<signed char>(line[0]) <= 30) return false;
  std::size_t const first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') return false;

  std::vector<std::string> const fields = splitFields(line);

  if (line[first] == '*') {
    // Element line: "*<symbol> <isotope count> <atomic number> $<comment> <valence count> <valences>..."
    if (fields.size() < 3) return false;
    auto const atomicNumber = static_cast<std::size_t>(cStrtol(fields[2]));
    if (fields.size() == 3) {
      record->atomicNumber = atomicNumber;
      record->valences.clear();
      return false;
    }
    std::vector<int> valences;
    if (fields.size() >= 5) {
      long const count = cStrtol(fields[4]);
      if (count < 0) throw std::invalid_argument("negative valence count in element line");
      // A line that lists fewer valences than it announces is skipped as a whole.
      if (static_cast<unsigned long>(count) > fields.size() - 5) return false;
      for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) valences.push_back(readValence(fields[5 + k]));
    }
    record->atomicNumber = atomicNumber;
    std::string comment;
    if (secondDollarPiece(line, comment)) record->comment = comment;
    record->valences = std::move(valences);
    return false;
  }

  // Isotope line: "<mass number><symbol> <mass> <abundance> <valence>".
  if (fields.size() < 4) return false;
  std::string const& name = fields[0];
  std::size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits == name.size()) return false;
  record->massNumber = digits == 0 ? 0 : static_cast<std::int32_t>(std::min<long>(cStrtol(name.substr(0, digits)),
                                                                                  std::numeric_limits<std::int32_t>::max()));
  record->symbol = name.substr(digits);
  record->mass = cStrtod(fields[1]);
  record->abundance = cStrtod(fields[2]);
  if (record->valences.empty()) record->valences.push_back(readValence(fields[3]));
  return true;
}

void PerioTab::initFromStreamLocked(std::istream& stream, bool userDefined) {
  try {
    eleminfo record;
    // At most the one isotope of the element being created.
    std::vector<IsotopeBase> isotopes;
    std::size_t lineCount = 0;
    std::string line;
    while (std::getline(stream, line)) {
      ++lineCount;
      if (!scanline(&record, line)) continue;
      if (ElementPtr const existing = findLocked(record.symbol)) {
        existing->InsertMass(record.mass, record.abundance);
        continue;
      }
      isotopes.push_back(IsotopeBase{record.mass, record.abundance});
      auto element = boost::make_shared<Element>(record.symbol, record.atomicNumber, isotopes, record.valences);
      element->isUserDefined = userDefined;
      atoms.emplace(record.symbol, std::move(element));
      // Atomic number and valences carry over to the next new element on purpose.
      record.comment.clear();
      isotopes.clear();
    }
    if (lineCount == 0) {
      auto logger = logging::Logger::getLogger(kStreamLogger);
      logging::LoggerStream(logger, logging::Level::WARN) << "Periodic table stream does not contain any lines.";
    }
  } catch (std::exception const&) {
    QARN_THROW(std::runtime_error("Error while reading periodic table stream."));
  }
}

void PerioTab::initFromStream(std::istream* stream, bool userDefined) {
  if (stream == nullptr) throw PeriotabInitException();
  std::unique_lock<std::shared_mutex> const lock(mutex_);
  initFromStreamLocked(*stream, userDefined);
}

void PerioTab::InitPerioTabStream(std::istream* stream, bool userDefined) {
  if (stream == nullptr || stream->fail()) {
    auto logger = logging::Logger::getLogger(kStreamLogger);
    logging::LoggerStream(logger, logging::Level::ERROR) << "I/O error while reading user periodic system file.";
    throw PeriotabInitException();
  }
  std::unique_lock<std::shared_mutex> const lock(mutex_);
  initFromStreamLocked(*stream, userDefined);
  checkAbundancesLocked();
  initIsotopeDistanceValuesLocked();
}

}  // namespace qarn::algorithm
