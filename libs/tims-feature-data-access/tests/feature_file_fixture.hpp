#pragma once

#include <qarn/io/timsfeature/tims_feature_writer.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/sink.hpp>
#include <qarn/test_support/temp_dir.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace feature_file_test {

using namespace qarn::io::timsfeature;
using qarn::algorithm::ClosedInterval;
using qarn::algorithm::PrecursorInfo;
using qarn::algorithm::QuelfInfo;
using qarn::logging::Level;

/// Result rows as text; NULL reads "NULL".
using Rows = std::vector<std::vector<std::string>>;

/// A plain connection on a written file: only queries, nothing of the writer.
class Inspector {
public:
  explicit Inspector(std::string const& path) { db.open(path, CppSQLite3DB::OpenMode::ReadWrite); }

  Rows rows(std::string const& sql) {
    Rows result;
    CppSQLite3Query query = db.execQuery(sql);
    for (; !query.eof(); query.nextRow()) {
      std::vector<std::string> row;
      for (int i = 0; i < query.numFields(); ++i) row.emplace_back(query.fieldIsNull(i) ? "NULL" : query.fieldValue(i));
      result.push_back(std::move(row));
    }
    return result;
  }
  /// The first column of the only row.
  std::string value(std::string const& sql) {
    Rows const r = rows(sql);
    return r.size() == 1 && !r[0].empty() ? r[0][0] : "<" + std::to_string(r.size()) + " rows>";
  }
  long long count(std::string const& table) { return std::stoll(value("SELECT count(*) FROM " + table)); }

  CppSQLite3DB db;
};

/// Keeps the level and message of every line of one logger.
class RecordingSink : public qarn::logging::impl::ISink {
public:
  void write(qarn::logging::impl::Event const& event) override {
    std::string text = event.text;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    std::string::size_type const at = text.find(marker);
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.emplace_back(event.level, at == std::string::npos ? text : text.substr(at + marker.size()));
  }
  /// Messages of the given level, in order.
  std::vector<std::string> messages(Level::type level) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> found;
    for (auto const& [l, m] : lines_) {
      if (l == level) found.push_back(m);
    }
    return found;
  }

  static inline std::string const name = "test.FeatureWriter";
  static inline std::string const marker = name + ": ";

private:
  mutable std::mutex mutex_;
  std::vector<std::pair<Level::type, std::string>> lines_;
};

/// A fresh folder with one ".features" path in it and writer options that log into `log`.
class FeatureFileTest : public ::testing::Test {
protected:
  FeatureFileTest() {
    auto impl = boost::make_shared<qarn::logging::Logger::Impl>();
    impl->name = RecordingSink::name;
    impl->level = Level::INFO;
    impl->sinks.push_back(qarn::logging::impl::SinkInfo{log, Level::TRACE});
    options.logger = qarn::logging::Logger(qarn::logging::Logger::Init{impl});
  }

  TimsFeatureWriter open(std::string const& analysis = "/data/run.d") { return TimsFeatureWriter(path, analysis, options); }

  qarn::test_support::TempDir dir{"qarn-features"};
  std::string path = dir.file("run.features");
  boost::shared_ptr<RecordingSink> log = boost::make_shared<RecordingSink>();
  TimsFeatureWriterOptions options;
};

/// The text of the exception `f` throws, prefixed by its kind: "InvalidId: ", "sqlite: ",
/// "logic: " or "runtime: "; "<none>" when it returns.
inline std::string failure(std::function<void()> const& f) {
  try {
    f();
  } catch (InvalidId const& e) {
    return std::string("InvalidId: ") + e.what();
  } catch (CppSQLite3Exception const& e) {
    return std::string("sqlite: ") + e.what();
  } catch (std::logic_error const& e) {
    return std::string("logic: ") + e.what();
  } catch (std::runtime_error const& e) {
    return std::string("runtime: ") + e.what();
  }
  return "<none>";
}

// Builders of small input tables. Values are chosen so that producer ids never equal row ids.

inline RawPeakTable rawPeaks(std::vector<double> const& mzs) {
  RawPeakTable peaks;
  for (double mz : mzs) peaks.push_back({mz, 60.5, 0.9, 1000.0});
  return peaks;
}

inline ClusterTable::row_type cluster(std::int64_t id, double mz, RawPeakTable peaks = {}, std::int64_t peakCount = 7) {
  return {id,  mz,   {mz - 0.01, mz + 0.01}, 60.0, {59.0, 61.0}, 0.9, {0.85, 0.95}, 2000.0 + static_cast<double>(id),
          peakCount, std::move(peaks)};
}

inline ClusterTable clusters(std::vector<ClusterTable::row_type> rows) {
  ClusterTable table;
  for (auto& row : rows) table.push_back(std::move(row));
  return table;
}

/// Mapping entries: producer cluster id, isotope intensity, monoisotopic flag.
inline FeatureTable::row_type feature(std::int64_t id, double mz, std::int32_t charge,
                                      std::vector<std::tuple<std::int64_t, double, bool>> const& mapping) {
  FeatureClusterMappingTable table;
  for (auto const& [clusterId, intensity, mono] : mapping) table.push_back({clusterId, intensity, mono});
  return {id, mz, {mz - 0.02, mz + 0.02}, 61.0, {58.0, 62.0}, 0.91, {0.8, 1.0}, 5000.0, charge, std::move(table)};
}

inline FeatureTable features(std::vector<FeatureTable::row_type> rows) {
  FeatureTable table;
  for (auto& row : rows) table.push_back(std::move(row));
  return table;
}

inline PrecursorInfo precursor(unsigned long number, std::optional<QuelfInfo> quelf = std::nullopt) {
  PrecursorInfo p;
  p.number = number;
  p.rt = 120.5;
  p.collisionEnergy = 35.0;
  p.charge = 2;
  p.monoisotopicMz = 600.25;
  p.isolationMz = 600.5;
  p.isolationIndex = 1234.5;
  p.isolationWindowLower = 599.5;
  p.isolationWindowUpper = 601.5;
  p.fragmentationMode = 1;
  p.quelfInfo = std::move(quelf);
  return p;
}

/// Peaks (id within the list, m/z); intensity 10 * m/z.
inline MsmsPeakTable msmsPeaks(std::vector<std::pair<std::uint64_t, double>> const& peaks) {
  MsmsPeakTable table;
  for (auto const& [id, mz] : peaks) table.push_back({id, mz, 10.0 * mz});
  return table;
}

inline ChargeStateTable chargeStates(
    std::vector<std::tuple<double, std::int32_t, std::optional<std::uint64_t>, std::vector<std::uint64_t>>> rows) {
  ChargeStateTable table;
  for (auto& [mz, charge, mono, peaks] : rows) table.push_back({mz, 100.0, charge, mono, std::move(peaks)});
  return table;
}

}  // namespace feature_file_test
