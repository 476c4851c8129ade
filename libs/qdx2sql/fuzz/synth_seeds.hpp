#pragma once

// Seed generators of the older-format fuzz targets: the project's generator (qdx-synth) writes its
// seed corpora and two small acquisitions into a temporary folder, and each target's generator
// copies what fits its target into the seed folder given as its only argument.

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>
#include <qdxsynth/seeds.hpp>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace qdx_seeds {

namespace fs = std::filesystem;

/// Where the generator wrote: its seed corpora ("blocks", "variable-tables", "vlc", "vli2",
/// "zlib", ...) and two acquisitions ("vlc.d": line and profile spectra with VLC profiles, mixed
/// polarity, two segments; "zlib.d": f32 profiles with ZLib, layout 1 lines, a Fourier-transform
/// instrument without INSTRUMENT_INFO).
struct Generated {
  fs::path seeds;
  fs::path vlcRun;
  fs::path zlibRun;
};

/// Writes `head`, then the bytes of the file `from`, to the file `to`.
inline void copyWithHead(const fs::path& from, const fs::path& to, const std::vector<std::uint8_t>& head) {
  std::ifstream in(from, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream target(to, std::ios::binary | std::ios::trunc);
  target.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  target.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// Copies every file of `folder` whose name starts with `prefix` into `out`, each with `head`
/// written before its bytes.
inline void copyFiles(const fs::path& folder, const std::string& prefix, const fs::path& out,
                      const std::vector<std::uint8_t>& head = {}) {
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    copyWithHead(e.path(), out / (folder.filename().string() + "-" + name), head);
  }
}

/// An 8-byte block of `type` (a marker before entries).
inline std::vector<std::uint8_t> marker(std::uint16_t type) {
  return {8, 0, 0, 0, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(type >> 8), 0xA0, 0xBF};
}

/// The main of a seed generator: checks that the seed folder is the only argument, then runs
/// `body` with a fresh temporary folder (named after `prefix`) and the seed folder, and removes the
/// temporary folder whatever happens. 2 for a wrong command line, 1 if `body` threw.
inline int inWorkFolder(int argc, char** argv, const std::string& prefix,
                        const std::function<void(const fs::path& work, const fs::path& out)>& body) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argc > 0 ? argv[0] : "seedgen");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path work = fs::temp_directory_path() / (prefix + std::to_string(std::random_device{}()));
  try {
    body(work, out);
    fs::remove_all(work);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "seed generation failed: %s\n", e.what());
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 1;
  }
  return 0;
}

inline int run(int argc, char** argv, const std::function<void(const Generated&, const fs::path&)>& fill) {
  return inWorkFolder(argc, argv, "qarn-qdx-seeds-", [&](const fs::path& work, const fs::path& out) {
    qdxsynth::Options o;
    o.spectra = 24;
    o.bins = 4000;
    o.threads = 1;
    o.spectraKind = qdxsynth::SpectraKind::Both;
    o.polarity = qdxsynth::Polarity::Mixed;
    o.segments = 2;
    qdxsynth::writeSeeds(o, work / "seeds");
    qdxsynth::generate(o, work / "vlc.d");
    qdxsynth::Options z = o;
    z.polarity = qdxsynth::Polarity::Positive;
    z.segments = 1;
    z.codec = qdxsynth::Codec::Zlib;
    z.profileValues = qdxsynth::ValueType::Float32;
    z.lineLayout = qdxsynth::LineLayout::Float32;
    z.instrumentFamily = 512;
    z.instrumentInfo = false;
    qdxsynth::generate(z, work / "zlib.d");
    fs::create_directories(out);
    fill(Generated{work / "seeds", work / "vlc.d", work / "zlib.d"}, out);
  });
}

}  // namespace qdx_seeds
