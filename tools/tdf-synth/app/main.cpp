// tdf-synth: writes a synthetic trapped-ion-mobility acquisition and its planted truth.
#include <tdfsynth/command_line.hpp>
#include <tdfsynth/generator.hpp>
#include <tdfsynth/seeds.hpp>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const tdfsynth::CommandLine cl = tdfsynth::parseCommandLine(arguments);
    if (cl.help) {
      std::cout << tdfsynth::usage();
      return 0;
    }
    if (!cl.seeds.empty()) {
      const std::uint64_t files = tdfsynth::writeSeeds(cl.options, cl.seeds);
      std::cout << "tdf-synth: wrote " << files << " seed files to " << cl.seeds.string() << "\n";
    }
    if (!cl.output.empty()) {
      const tdfsynth::GenerationResult r = tdfsynth::generate(cl.options, cl.output);
      const tdfsynth::Statistics& s = r.statistics;
      char line[256];
      std::snprintf(line, sizeof line, "%llu frames, %llu peaks, %.1f MiB in %.2f s on %u threads: %.2f M peaks/s",
                    static_cast<unsigned long long>(s.frames), static_cast<unsigned long long>(s.peaks),
                    static_cast<double>(s.binaryBytes) / (1024.0 * 1024.0), s.seconds, s.threads,
                    s.peaksPerSecond() / 1.0e6);
      std::cout << "tdf-synth: wrote " << r.dDirectory.string() << " (" << line << ")\n"
                << "tdf-synth: truth " << r.truthFile.string() << " (" << r.truth.features.size() << " features, "
                << r.truth.precursors.size() << " precursors)\n";
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "tdf-synth: " << e.what() << "\n";
    return 1;
  }
}
