// Writes the seeds of the pair_decoder fuzz target: the decompressed content of frame-wise
// compressed frames of a small generated acquisition (scan index and delta pairs in byte planes),
// and the format's worked example of three pairs.

#include <tdfsynth/block_encoding.hpp>
#include <tdfsynth/options.hpp>
#include <tdfsynth/synthesizer.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Stores the words as byte planes, the layout the fuzz target hands to its decoder, with no header
// or compression around them.
void write(const std::filesystem::path& file, const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> bytes;
  tdfsynth::toBytePlanes(words, bytes);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    // With argc of 0 there is no program name in argv[0], hence the fallback text. Wrong usage
    // returns 2, a failed generation 1.
    std::fprintf(stderr, "usage: %s <seed folder>\n", argc > 0 ? argv[0] : "seedgen");
    return 2;
  }
  try {
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    tdfsynth::Options o;
    o.frames = 6;
    o.scans = 24;
    o.bins = 20000;
    o.threads = 1;
    const tdfsynth::Synthesizer synth(o);
    // Frame ids start at 1, so the last one equals frameCount() and the comparison includes it.
    for (std::uint32_t id = 1; id <= synth.frameCount(); ++id) {
      const tdfsynth::FramePeaks f = synth.framePeaks(id);
      std::vector<std::uint32_t> perScan;
      std::vector<std::uint32_t> pairs;
      for (std::uint32_t s = 0; s < f.numScans; ++s) {
        const auto words = tdfsynth::deltaPairWords(f.scan(s));
        // Counts words, not pairs, because the scan index is built from word counts.
        perScan.push_back(static_cast<std::uint32_t>(words.size()));
        pairs.insert(pairs.end(), words.begin(), words.end());
      }
      // The index has to come first, followed by the pairs in scan order, since its entries
      // describe the words of the scans one after another.
      std::vector<std::uint32_t> words = tdfsynth::scanIndexWords(perScan);
      words.insert(words.end(), pairs.begin(), pairs.end());
      write(out / ("frame-" + std::to_string(id) + ".bin"), words);
    }
    // Three (delta, intensity) pairs, the middle one with intensity 0, which must not become a
    // peak. The fuzz target also takes the first word as a start: 1 % 8 = 1 leaves five words, so
    // this seed reaches the odd-count failure too.
    write(out / "example.bin", {1, 10, 2, 0, 3, 30});
    // With no words the target checks only the empty range 0 to 0 and skips the step that reads a
    // first word.
    write(out / "empty.bin", {});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "seed generation failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
