/*
 * Generates one store per object and hands the tests its database, raw bytes and decoded frames,
 * read back by the independent decoders.
 */
#pragma once

#include "plain_decoding.hpp"

#include <tdfsynth/generator.hpp>
#include <tdfsynth/options.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <memory>
#include <string>

namespace fixtures {

/// A small acquisition written into a fresh temporary folder, opened read-only.
struct Written {
  // Declared before db, so it is destroyed after the connection has gone.
  qarn::test_support::TempDir dir{"tdf-synth"};
  tdfsynth::Options options;
  tdfsynth::GenerationResult result;
  std::unique_ptr<CppSQLite3DB> db;
  plain::Bytes bin;

  explicit Written(const tdfsynth::Options& o, const std::string& name = "run.d") : options(o) {
    result = tdfsynth::generate(o, std::filesystem::path(dir.path().string()) / name);
    const bool tdf = o.store == tdfsynth::StoreKind::FrameStore;
    db = std::make_unique<CppSQLite3DB>();
    db->open((result.dDirectory / (tdf ? "analysis.tdf" : "analysis.tsf")).string(),
             CppSQLite3DB::OpenMode::ReadOnly);
    bin = plain::readBytes(result.dDirectory / (tdf ? "analysis.tdf_bin" : "analysis.tsf_bin"));
  }

  // Fits frame stores only: decodeFrame knows block types 1 and 2, while spectrum blocks go
  // through decodeType3.
  tdfsynth::FramePeaks frame(long long id) { return plain::decodeFrame(*db, bin, options.compressionType, id); }
};

}  // namespace fixtures
