// Writes the seed blobs of the qdx_blob fuzz target into the folder given as the only argument:
// the plain and reference blobs of one transformation of every model (fuzz/stored_forms_seeds.hpp)
// from this library's writer, and blobs of the synthetic older-format generator, written by code
// of its own.

#include "stored_forms_seeds.hpp"

#include <calibration-core/serialization/legacy_blob.hpp>

#include <qdxsynth/calibration_blob.hpp>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  using namespace qarn::calibration;
  std::string const dir = argv[1];
  std::vector<std::vector<unsigned char>> seeds;
  for (ICalibrationTransformatorPtr const& t : fuzzseeds::seedTransformations()) {
    try {
      seeds.push_back(serializeToQdxBlob(*t));
      seeds.push_back(serializeToQdxBlob(*t, 1, 2, 3, 4));
    } catch (std::exception const& e) {
      std::fprintf(stderr, "seed skipped: %s\n", e.what());
    }
  }
  qdxsynth::TofBlobConstants k;
  k.timeDelay = 2000.0;
  k.timeBase = 0.025;
  k.c0 = 150.0;
  k.c1 = 4e5;
  seeds.push_back(qdxsynth::tofBlob(k));
  k.temperature = qdxsynth::TemperatureCompensation{{25.5, 26.0, 27.0}, {0.5, 0.25, 0.75}, 3};
  seeds.push_back(qdxsynth::tofBlob(k));
  seeds.push_back(qdxsynth::tofReferenceBlob(k, {1, 2, 3, 4}));
  k.generation = 2;
  k.c3 = 1e-7;
  k.dm = 1.5;
  seeds.push_back(qdxsynth::tofBlob(k));
  seeds.push_back(qdxsynth::tofReferenceBlob(k, {1, 2, 3, 4}));
  qdxsynth::FtmsBlobConstants f;
  f.calibrationMode = 5;
  f.alpha = 2e5;
  f.beta = -35.0;
  f.frequencyHigh = 1.5e8;
  f.size = 65536;
  f.frequencyLow = 1e5;
  f.frequencyWidth = 9e5;
  seeds.push_back(qdxsynth::ftmsBlob(f));
  seeds.push_back({});
  int written = 0;
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    std::string const path = dir + "/blob-" + std::to_string(i) + ".bin";
    if (!fuzzseeds::writeSeed(path, seeds[i].data(), seeds[i].size())) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    ++written;
  }
  std::printf("%d seeds\n", written);
  return 0;
}
