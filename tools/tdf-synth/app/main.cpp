// tdf-synth: writes a synthetic trapped-ion-mobility acquisition and its planted truth.
#include <tdfsynth/command_line.hpp>
#include <tdfsynth/generator.hpp>
#include <tdfsynth/seeds.hpp>

#include <synthcommon/generator_program.hpp>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string generateAndReport(const tdfsynth::Options& options, const std::filesystem::path& dDirectory) {
  const tdfsynth::GenerationResult r = tdfsynth::generate(options, dDirectory);
  const tdfsynth::Statistics& s = r.statistics;
  char line[256];
  std::snprintf(line, sizeof line, "%llu frames, %llu peaks, %.1f MiB in %.2f s on %u threads: %.2f M peaks/s",
                static_cast<unsigned long long>(s.frames), static_cast<unsigned long long>(s.peaks),
                static_cast<double>(s.binaryBytes) / (1024.0 * 1024.0), s.seconds, s.threads,
                s.peaksPerSecond() / 1.0e6);
  return "tdf-synth: wrote " + r.dDirectory.string() + " (" + line + ")\n" + "tdf-synth: truth " +
         r.truthFile.string() + " (" + std::to_string(r.truth.features.size()) + " features, " +
         std::to_string(r.truth.precursors.size()) + " precursors)\n";
}

}  // namespace

int main(int argc, char** argv) {
  const synthcommon::GeneratorProgram<tdfsynth::Options> program{
      "tdf-synth", tdfsynth::usage, tdfsynth::parseCommandLine, tdfsynth::writeSeeds, generateAndReport};
  return synthcommon::runGenerator(program, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
