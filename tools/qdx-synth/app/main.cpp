// qdx-synth: writes a synthetic LC-MS acquisition in the older analysis format and its truth.
#include <qdxsynth/command_line.hpp>
#include <qdxsynth/generator.hpp>
#include <qdxsynth/seeds.hpp>

#include <synthcommon/generator_program.hpp>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Runs the generation and returns its two-line summary as text instead of printing it. Exceptions
// from `generate` pass through to the caller, so a summary exists only for a finished run.
std::string generateAndReport(const qdxsynth::Options& options, const std::filesystem::path& dDirectory) {
  const qdxsynth::GenerationResult r = qdxsynth::generate(options, dDirectory);
  const qdxsynth::Statistics& s = r.statistics;
  char line[256];
  // The casts match `%llu`, since `std::uint64_t` may be a different type. The size sums all three
  // files, so 1572864 bytes print as 1.5 MiB; `mainBytes` is counted before damage, so a truncated
  // main file is smaller on disk.
  std::snprintf(line, sizeof line,
                "%llu spectra, %llu line peaks, %llu profiles, %.1f MiB in %.2f s on %u threads: %.0f spectra/s",
                static_cast<unsigned long long>(s.spectra), static_cast<unsigned long long>(s.linePeaks),
                static_cast<unsigned long long>(s.profileBlocks),
                static_cast<double>(s.mainBytes + s.indexBytes + s.extraBytes) / (1024.0 * 1024.0), s.seconds,
                s.threads, s.spectraPerSecond());
  return "qdx-synth: wrote " + r.dDirectory.string() + " (" + line + ")\n" + "qdx-synth: truth " +
         r.truthFile.string() + " (" + std::to_string(r.truth.features.size()) + " features, " +
         std::to_string(r.truth.precursors.size()) + " precursors, " + std::to_string(r.truth.calibrants.size()) +
         " calibrants)\n";
}

}  // namespace

int main(int argc, char** argv) {
  // The initializers are positional, so their order must follow what `GeneratorProgram` expects.
  const synthcommon::GeneratorProgram<qdxsynth::Options> program{
      "qdx-synth", qdxsynth::usage, qdxsynth::parseCommandLine, qdxsynth::writeSeeds, generateAndReport};
  // Starts at `argv + 1` because `parseCommandLine` takes the arguments without the program name.
  return synthcommon::runGenerator(program, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
