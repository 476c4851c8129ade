// The row loop of the precursor list source over a scripted reader: the failures amid the rows
// and the events they become.

#include "precursor_rows.hpp"

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qarn::algorithm::PrecursorInfo;
using qarn::mavo::ProcessingEvent;
using qarn::zvx::detail::readPrecursorRows;

// Never opened, since the scripted reader needs no file; it only has to reappear in the log and in
// the event.
constexpr char const* kPath = "/data/run.d/analysis.qdx";

/// Serves precursor records of the numbers given; row `failAt` throws what `fail` throws.
class ScriptedRows {
public:
  explicit ScriptedRows(std::vector<unsigned long> numbers) : numbers_(std::move(numbers)) {}

  // True from the start for an empty list, so a loop that asks first reads nothing.
  bool eof() const { return position_ >= numbers_.size(); }
  // Valid only before the end; past it, at() throws std::out_of_range.
  unsigned long getSpectrumId() const { return numbers_.at(position_); }
  PrecursorInfo getPrecursorInfo() const {
    // Throws while the position still stands on the failing row, so getSpectrumId keeps naming
    // that row afterwards. An empty function disables the failure.
    if (position_ == failAt && fail) fail();
    PrecursorInfo p;
    p.number = numbers_.at(position_);
    p.rt = 10.0 + static_cast<double>(position_);
    return p;
  }
  void nextSpectrum() { ++position_; }

  // The largest index, which no row reaches, so by default nothing fails.
  std::size_t failAt = static_cast<std::size_t>(-1);
  std::function<void()> fail;

private:
  std::vector<unsigned long> numbers_;
  std::size_t position_ = 0;
};

// Deliberately not ascending at the end: a loop that sorted by number would return 3, 4, 5, 6 and
// fail.
std::vector<unsigned long> fourRows() { return {3, 4, 6, 5}; }

TEST(PrecursorRows, ReadsEveryRowInOrder) {
  ScriptedRows rows(fourRows());
  auto logger = qarn::logging::Logger::getLogger("qarn.zvx.PrecursorInfoSource");
  std::vector<PrecursorInfo> precursors;
  std::string const log = qarn::test_support::capturedLog([&] { readPrecursorRows(rows, kPath, logger, precursors); });
  std::vector<unsigned long> numbers;
  for (auto const& p : precursors) numbers.push_back(p.number);
  EXPECT_EQ(numbers, (std::vector<unsigned long>{3, 4, 6, 5}));
  // Each row leaves one TRACE line, so counting line ends gives the number of rows.
  EXPECT_EQ(qarn::test_support::countOf(qarn::test_support::linesOf(log, "TRACE", "qarn.zvx.PrecursorInfoSource"),
                                        "\n"),
            4u)
      << log;
}

TEST(PrecursorRows, FailuresAmidTheRowsBecomeEventsNamingTheFile) {
  // An error raised in the middle of reading and the name of the event that must reach the caller.
  struct Case {
    char const* name;
    std::function<void()> fail;
    char const* event;
  };
  std::vector<Case> const cases{
      {"missing file", [] { throw qarn::io::Qdx2SqlFileNotFoundError("gone"); }, "FileDoesntExist"},
      {"unopenable file", [] { throw qarn::io::Qdx2SqlCannotOpenFileError("denied"); }, "FileCannotOpen"},
      {"format error", [] { throw qarn::io::Qdx2SqlFileFormatError("bad block"); }, "DataCorrupt"},
      {"cache error", [] { throw qarn::io::Qdx2SqlCacheError("cache"); }, "FileCannotWriteCache"},
      {"database error", [] { throw CppSQLite3Exception(11, "database disk image is malformed"); }, "DataCorrupt"},
      {"calibration that cannot be read", [] { throw std::runtime_error("ReadAndThrow: fileAccess.Read(pBuffer, Bytes) is false"); },
       "DataCorrupt"},
  };
  for (Case const& c : cases) {
    ScriptedRows rows(fourRows());
    // Counted from 0, so the third row fails, the one with number 6; the log line checked below
    // must name that spectrum.
    rows.failAt = 2;
    rows.fail = c.fail;
    auto logger = qarn::logging::Logger::getLogger("qarn.zvx.PrecursorInfoSource");
    std::vector<PrecursorInfo> precursors;
    std::string name;
    std::string info;
    std::string const log = qarn::test_support::capturedLog([&] {
      try {
        readPrecursorRows(rows, kPath, logger, precursors);
      } catch (ProcessingEvent const& e) {
        name = e.getName();
        info = e.getInfo();
      }
    });
    EXPECT_EQ(name, c.event) << c.name;
    // The event carries the bare path. The cause is found only in the log.
    EXPECT_EQ(info, kPath) << c.name;
    EXPECT_NE(qarn::test_support::linesOf(log, "ERROR", "qarn.zvx.PrecursorInfoSource")
                  .find(std::string("of spectrum 6 of '") + kPath + "'"),
              std::string::npos)
        << c.name << ": the cause is logged with the spectrum\n"
        << log;
  }
}

// A std::logic_error points to a mistake in the program and not to a damaged file, so it must not
// turn into "DataCorrupt" as the std::runtime_error of the table above does.
TEST(PrecursorRows, OtherErrorsPassUnchanged) {
  ScriptedRows rows(fourRows());
  rows.failAt = 1;
  rows.fail = [] { throw std::logic_error("Expected a non-null transformator from derived->getTransformator."); };
  auto logger = qarn::logging::Logger::getLogger("qarn.zvx.PrecursorInfoSource");
  std::vector<PrecursorInfo> precursors;
  EXPECT_THROW(readPrecursorRows(rows, kPath, logger, precursors), std::logic_error);
}

}  // namespace
