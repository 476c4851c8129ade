#pragma once

#include <synthcommon/command_line.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace synthcommon {

/// What makes a generator program: its name, its help text, its command line and its two
/// outputs.
template <typename Options>
struct GeneratorProgram {
  const char* name;
  std::string (*usage)();
  CommandLine<Options> (*parseCommandLine)(const std::vector<std::string>& arguments);
  /// Writes the fuzz seed corpora into a folder; returns the number of files written.
  std::uint64_t (*writeSeeds)(const Options& options, const std::filesystem::path& folder);
  /// Writes the acquisition into a ".d" directory; returns the lines that report it.
  std::string (*generate)(const Options& options, const std::filesystem::path& dDirectory);
};

/// Runs `body` as the whole of a program: returns 0 when it returns, and 1 after writing
/// "<program>: <message>" to `err` when it throws.
int runProgram(const char* program, std::ostream& err, const std::function<void()>& body);

/// The line a generator prints after writing its fuzz seed corpora.
std::string seedsReport(const char* program, std::uint64_t files, const std::filesystem::path& folder);

/// Runs a generator on the arguments after its program name: --help prints the usage; otherwise
/// the seed corpora are written when --seeds names a folder, then the acquisition when an output
/// directory is given, each reported on `out`. Returns the exit code (see runProgram).
template <typename Options>
int runGenerator(const GeneratorProgram<Options>& program, const std::vector<std::string>& arguments,
                 std::ostream& out, std::ostream& err) {
  return runProgram(program.name, err, [&] {
    const CommandLine<Options> cl = program.parseCommandLine(arguments);
    if (cl.help) {
      out << program.usage();
      return;
    }
    if (!cl.seeds.empty()) {
      out << seedsReport(program.name, program.writeSeeds(cl.options, cl.seeds), cl.seeds);
    }
    if (!cl.output.empty()) {
      out << program.generate(cl.options, cl.output);
    }
  });
}

}  // namespace synthcommon
