#include "store_fixtures.hpp"

#include <tims-data-reader/data_holder.hpp>
#include <tims-data-reader/frame_info_cache.hpp>
#include <tims-data-reader/tdf_frame_reader.hpp>
#include <tims-data-reader/tdf_reader_cache.hpp>
#include <tims-data-reader/tsf_spectra_reader.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>

namespace {

using namespace tims_test;
using namespace qarn::io::tims;

/// Every entry below the directory (and the directory itself): type, size and modification time.
std::map<std::string, std::tuple<int, std::uintmax_t, long long>> snapshot(const fs::path& dir) {
  namespace sfs = std::filesystem;
  std::map<std::string, std::tuple<int, std::uintmax_t, long long>> entries;
  auto add = [&](const sfs::path& p) {
    const auto status = sfs::symlink_status(p);
    const std::uintmax_t size = sfs::is_regular_file(status) ? sfs::file_size(p) : 0;
    entries[p.string()] = {static_cast<int>(status.type()), size,
                           static_cast<long long>(sfs::last_write_time(p).time_since_epoch().count())};
  };
  add(dir.string());
  for (const auto& e : sfs::recursive_directory_iterator(dir.string())) add(e.path());
  return entries;
}

class AcquisitionUnchanged : public ::testing::TestWithParam<int> {};

// Reads every frame (scan-wise and frame-wise) or spectrum of a generated store.
TEST_P(AcquisitionUnchanged, ReadingCreatesAndChangesNothing) {
  tdfsynth::Options o = smallOptions();
  if (GetParam() == 3) {
    o.store = tdfsynth::StoreKind::SpectraStore;
    o.msms = tdfsynth::MsMsMode::None;
  } else {
    o.compressionType = GetParam();
  }
  Generated g(o);
  const auto before = snapshot(g.d());
  {
    DataHolder holder(g.d(), g.tdf());
    FrameInfoCache frames(holder, g.tdf());
    TdfReaderCache scans(holder.getBinaryPath());
    TdfFrameReader frameReader(holder.getBinaryPath());
    TsfSpectraReader spectra(true, true, true, holder.getBinaryPath());
    std::vector<double> mz;
    std::vector<float> intensity;
    std::vector<std::uint32_t> profile;
    for (const auto& f : g.result.truth.frames) {
      const auto& info = frames(f.id);
      if (GetParam() == 1) scans.fillScanRange(holder.getStream(), f.id, info.timsId, 0, o.scans);
      if (GetParam() == 2) frameReader.fill(holder.getStream(), f.id, info.timsId);
      if (GetParam() == 3) {
        spectra.fillLineSpectrum(holder.getStream(), f.id, info.timsId);
        spectra.getLineSpectrum(info.numPeaks, mz, intensity, nullptr);
        spectra.fillProfileSpectrum(holder.getStream(), f.id, info.timsId);
        spectra.getProfileSpectrum(profile);
      }
    }
    EXPECT_EQ(snapshot(g.d()), before) << "while open";
  }
  EXPECT_EQ(snapshot(g.d()), before) << "after closing";
}

// A write-ahead log beside the store (here garbage, as a crashed writer or a copy may leave it)
// is neither read nor touched, and no shared-memory file appears beside it: the store is then
// opened as an immutable file. A directory whose name holds URI characters opens as it is.
TEST(AcquisitionUnchangedBesideAWal, AGarbageWalIsLeftAsItIsAndNoShmFileAppears) {
  Generated g(smallOptions());
  for (const char* name : {"plain.d", "a?b#c%41&immutable=0.d"}) {
    SCOPED_TRACE(name);
    const fs::path d = fs::path(g.d()).parent_path() / name;
    fs::create_directories(d);
    for (const char* file : {"analysis.tdf", "analysis.tdf_bin"}) fs::copy_file(fs::path(g.d()) / file, d / file);
    {
      std::ofstream wal((d / "analysis.tdf-wal").string(), std::ios::binary);
      wal << std::string(4096, '\x5a');
    }
    const auto before = snapshot(d);
    {
      DataHolder holder(d, true);
      FrameInfoCache frames(holder, true);
      TdfFrameReader frameReader(holder.getBinaryPath());
      for (const auto& f : g.result.truth.frames) frameReader.fill(holder.getStream(), f.id, frames(f.id).timsId);
      EXPECT_FALSE(fs::exists(d / "analysis.tdf-shm")) << "while open";
      EXPECT_EQ(snapshot(d), before) << "while open";
    }
    EXPECT_EQ(snapshot(d), before) << "after closing";
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, AcquisitionUnchanged, ::testing::Values(1, 2, 3), [](const auto& info) {
  return info.param == 3 ? std::string("SpectraStore") : "CompressionType" + std::to_string(info.param);
});

}  // namespace
