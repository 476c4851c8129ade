/*
 * Turns a program body into an exit code, 0 on return and 1 after printing a std::exception; other
 * thrown types pass through to the caller.
 */
#include <synthcommon/generator_program.hpp>

#include <exception>

namespace synthcommon {

int runProgram(const char* program, std::ostream& err, const std::function<void()>& body) {
  try {
    body();
    return 0;
  } catch (const std::exception& e) {
    err << program << ": " << e.what() << "\n";
    return 1;
  }
}

std::string seedsReport(const char* program, std::uint64_t files, const std::filesystem::path& folder) {
  return std::string(program) + ": wrote " + std::to_string(files) + " seed files to " + folder.string() + "\n";
}

}  // namespace synthcommon
