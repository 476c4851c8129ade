// Opens a small generated acquisition through the facade with the input as its SQLite cache
// ("analysis.sqlite" beside the data), then reads every array the cache names and the m/z
// transformation of every spectrum, inside a private temporary folder.
//
// The cache is untrusted: an opening must end with a usable facade (the cache reused, or
// rebuilt when it fails the validity tests) or with a standard exception, and so must every
// read. Anything else (a crash, a hang, a sanitizer report) is a finding.

#include "cache_generation_acquisition.hpp"

#include <qdx2sql/qdx2sql.hpp>

#include <qdxsynth/generator.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

using cache_fuzz::require;
using cache_fuzz::writeAll;

/// The private folder with the generated acquisition; removed at exit.
struct Workspace : cache_fuzz::AcquisitionFolder {
  Workspace() : AcquisitionFolder("qarn-fuzz-qdx-facade-") {}
};

Workspace& workspace() {
  static Workspace w;
  return w;
}

/// Every array id and spectrum id the cache names, read on the facade's connection.
void readEverything(qarn::io::Qdx2Sql& facade) {
  std::vector<std::uint64_t> ids;
  std::vector<std::uint64_t> spectra;
  {
    CppSQLite3Query q = facade.getSQLiteDB()->execQuery(
        "SELECT Id, ProfileMzId, ProfileIntensityId, LineIndexId, LineMzId, LineIntensityId, LineIndexWidthId, "
        "LinePeakAreaId, LineSnrId FROM Spectra LIMIT 64");
    for (; !q.eof(); q.nextRow()) {
      spectra.push_back(static_cast<std::uint64_t>(q.getInt64Field(0)));
      for (int i = 1; i < 9; ++i) {
        if (!q.fieldIsNull(i)) ids.push_back(static_cast<std::uint64_t>(q.getInt64Field(i)));
      }
    }
  }
  std::vector<double> values;
  std::vector<float> floats;
  for (const std::uint64_t id : ids) {
    try {
      facade.readArrayData(id, values);
      facade.readArrayData(id, floats);
    } catch (const std::exception&) {
    }
  }
  for (const std::uint64_t spectrum : spectra) {
    try {
      facade.getTransformatorForSpectrum(spectrum, false);
    } catch (const std::exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  Workspace& w = workspace();
  const fs::path cache = w.directory / "analysis.sqlite";
  writeAll(cache, reinterpret_cast<const char*>(data), size, "the cache is written");
  try {
    qarn::io::Qdx2Sql facade(w.directory, {}, {});
    readEverything(facade);
  } catch (const std::exception&) {
    // Cache errors naming the cache, SQLite errors converted, calibration and format errors.
  }
  boost::system::error_code ec;
  fs::remove(cache, ec);
  fs::remove(fs::path(cache.string() + "-journal"), ec);
  return 0;
}
