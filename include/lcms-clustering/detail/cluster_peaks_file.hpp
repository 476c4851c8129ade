#pragma once

#include <lcms-clustering/stream_peaks_sqlite.hpp>

#include <datastructures/tags.hpp>
#include <qarn/logging/logger.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace qarn::algorithm::timsclustering::tc_detail {

/// Writes every raw peak of every output row into a fresh debug database (see
/// StreamPeaksSQlite), committed every 100000 rows, logs "Storing <n> clusters in <path>" at
/// INFO and returns the path. A failed write removes the file and folder it made.
template <class TMap, class Result>
std::string writeClusterPeaksFile(Result const& out, std::string const& folder, logging::Logger& logger) {
  StreamPeaksSQlite writer;
  std::string const path = writer.createFile(folder);
  try {
    writer.Init(path);
    logging::LoggerStream(logger, logging::Level::INFO)
        << "Storing " << out.size() << " clusters in " << path;
    CppSQLite3DB& db = writer.db();
    CppSQLite3Statement insert = db.compileStatement("INSERT INTO Peaks VALUES (?,?,?,?,?,?,?)");
    auto const& ids = out.template getColumn<tags::ID>();
    auto const& lists = out.template getColumn<tags::Peaklist>();
    std::int64_t peakId = 0;
    for (std::size_t row = 0; row < out.size(); ++row) {
      auto const& peaks = lists[row];
      auto const& mz = peaks.template getColumn<tags::MZ>();
      auto const& k0 = peaks.template getColumn<tags::Mobility>();
      auto const& rt = peaks.template getColumn<tags::RT>();
      auto const& intensity = peaks.template getColumn<tags::Intensity>();
      for (std::size_t k = 0; k < peaks.size(); ++k) {
        insert.bind(1, static_cast<long long>(ids[row]));
        insert.bind(2, static_cast<double>(rt[k]));
        insert.bind(3, static_cast<double>(k0[k]));
        insert.bind(4, mz[k]);
        insert.bind(5, static_cast<double>(intensity[k]));
        insert.bind(6, static_cast<long long>(static_cast<std::int32_t>(peakId)));
        insert.bind(7, -1LL);
        insert.execDML();
        insert.reset();
        ++peakId;
        if (++writer.rows % 100000 == 0) {
          db.execDML("COMMIT TRANSACTION");
          db.execDML("BEGIN TRANSACTION");
        }
      }
    }
    insert.finalize();
    db.execDML("COMMIT TRANSACTION");
    db.close();
  } catch (...) {
    writer.discard();
    throw;
  }
  return path;
}

}  // namespace qarn::algorithm::timsclustering::tc_detail
