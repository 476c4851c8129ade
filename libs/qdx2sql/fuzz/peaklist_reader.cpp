// Opens a small generated acquisition through the facade with the input as its SQLite cache
// ("analysis.sqlite" beside the data) and walks the sequential peak-list readers over it: the MS
// spectra into the map table, the MS/MS spectra into the width table with their precursor
// records, inside a private temporary folder.
//
// The cache is untrusted: constructing a reader and every per-spectrum operation must end with a
// result or a standard exception. Anything else (a crash, a hang, a sanitizer report) is a
// finding.

#include "cache_generation_acquisition.hpp"

#include <io/sequential-peaklist-reader/qdx.hpp>

#include <qdx2sql/qdx2sql.hpp>

#include <datastructures/attribute.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>

#include <boost/filesystem.hpp>

#include <cstdint>
#include <exception>

namespace {

namespace fs = boost::filesystem;
namespace tags = qarn::algorithm::tags;
using qarn::algorithm::Attribute;
using qarn::algorithm::AttributeList;
using qarn::algorithm::TableC;

using MapPeaks =
    TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Index, double>, Attribute<tags::Intensity, float>>>;
using WidthPeaks =
    TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Intensity, float>, Attribute<tags::FWHM<tags::MZ>, double>>>;

using cache_fuzz::require;
using cache_fuzz::writeAll;

struct Workspace : cache_fuzz::AcquisitionFolder {
  Workspace() : AcquisitionFolder("qarn-fuzz-qdx-reader-") {}
};

Workspace& workspace() {
  static Workspace w;
  return w;
}

template <class Peaks>
void walk(std::uint8_t scanMode, std::uint8_t msLevel) {
  Workspace& w = workspace();
  try {
    qarn::io::Qdx2Sql::VariablesPrefs prefs;
    prefs.selection = 1;
    prefs.requestedVariables = {"MSMS_FragmentationMode_Act"};
    qarn::io::SequentialPeaklistReaderQDX<Peaks> reader(qarn::io::Qdx2Sql(w.directory, {}, prefs), scanMode, msLevel);
    for (int n = 0; n < 64 && !reader.eof(); ++n) {
      auto attempt = [](auto&& f) {
        try {
          f();
        } catch (const std::exception&) {
        }
      };
      attempt([&] { reader.makeOutputPeaklist(); });
      attempt([&] { reader.getRawTransformator(); });
      attempt([&] { reader.getReferenceTransformator(); });
      if (msLevel != 0) attempt([&] { reader.getPrecursorInfo(); });
      reader.nextSpectrum();
    }
  } catch (const std::exception&) {
    // Opening and construction errors.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  Workspace& w = workspace();
  const fs::path cache = w.directory / "analysis.sqlite";
  writeAll(cache, reinterpret_cast<const char*>(data), size, "the cache is written");
  walk<MapPeaks>(0, 0);
  walk<WidthPeaks>(2, 1);
  boost::system::error_code ec;
  fs::remove(cache, ec);
  fs::remove(fs::path(cache.string() + "-journal"), ec);
  return 0;
}
