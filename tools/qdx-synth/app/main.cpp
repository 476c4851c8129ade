// qdx-synth: writes a synthetic LC-MS acquisition in the older analysis format and its truth.
#include <qdxsynth/command_line.hpp>
#include <qdxsynth/generator.hpp>
#include <qdxsynth/seeds.hpp>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const qdxsynth::CommandLine cl = qdxsynth::parseCommandLine(arguments);
    if (cl.help) {
      std::cout << qdxsynth::usage();
      return 0;
    }
    if (!cl.seeds.empty()) {
      const std::uint64_t files = qdxsynth::writeSeeds(cl.options, cl.seeds);
      std::cout << "qdx-synth: wrote " << files << " seed files to " << cl.seeds.string() << "\n";
    }
    if (!cl.output.empty()) {
      const qdxsynth::GenerationResult r = qdxsynth::generate(cl.options, cl.output);
      const qdxsynth::Statistics& s = r.statistics;
      char line[256];
      std::snprintf(line, sizeof line,
                    "%llu spectra, %llu line peaks, %llu profiles, %.1f MiB in %.2f s on %u threads: %.0f spectra/s",
                    static_cast<unsigned long long>(s.spectra), static_cast<unsigned long long>(s.linePeaks),
                    static_cast<unsigned long long>(s.profileBlocks),
                    static_cast<double>(s.mainBytes + s.indexBytes + s.extraBytes) / (1024.0 * 1024.0), s.seconds,
                    s.threads, s.spectraPerSecond());
      std::cout << "qdx-synth: wrote " << r.dDirectory.string() << " (" << line << ")\n"
                << "qdx-synth: truth " << r.truthFile.string() << " (" << r.truth.features.size() << " features, "
                << r.truth.precursors.size() << " precursors, " << r.truth.calibrants.size() << " calibrants)\n";
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "qdx-synth: " << e.what() << "\n";
    return 1;
  }
}
