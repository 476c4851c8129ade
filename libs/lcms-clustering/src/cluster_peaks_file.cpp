#include <lcms-clustering/detail/cluster_peaks_file.hpp>

#include <lcms-clustering/stream_peaks_sqlite.hpp>

#include <datastructures/tags.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace qarn::algorithm::timsclustering::tc_detail {

std::string writeClusterPeaksFile(TimsClusteringResultType const& out, std::string const& folder,
                                  logging::Logger& logger) {
  StreamPeaksSQlite writer;
  std::string const path = writer.createFile(folder);
  try {
    writer.Init(path);
    logging::LoggerStream(logger, logging::Level::INFO)
        << "Storing " << out.size() << " clusters in " << path;
    CppSQLite3DB& db = writer.db();
    CppSQLite3Statement insert = db.compileStatement("INSERT INTO Peaks VALUES (?,?,?,?,?,?,?)");
    auto const& ids = out.getColumn<tags::ID>();
    auto const& lists = out.getColumn<tags::Peaklist>();
    std::int64_t peakId = 0;
    for (std::size_t row = 0; row < out.size(); ++row) {
      auto const& peaks = lists[row];
      auto const& mz = peaks.getColumn<tags::MZ>();
      auto const& k0 = peaks.getColumn<tags::Mobility>();
      auto const& rt = peaks.getColumn<tags::RT>();
      auto const& intensity = peaks.getColumn<tags::Intensity>();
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
