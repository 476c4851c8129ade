// Runs logger actions in a fresh process, so that the once-per-process configuration search and
// the registry can be observed. Results are printed as lines starting with "probe: ".
#include <qarn/logging/logger.hpp>

#include <boost/optional.hpp>

#include <cstdlib>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using qarn::logging::Level;
using qarn::logging::Logger;
using qarn::logging::LoggerStream;

namespace {

char const* const kLevelWords[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};

Level::type levelOf(std::string const& word) {
  for (int i = 0; i < 6; ++i)
    if (word == kLevelWords[i]) return static_cast<Level::type>(i);
  throw std::invalid_argument("unknown level " + word);
}

// Fills `out` from an environment variable; the value "throw" makes the hook fail.
void fillFromEnv(char const* variable, std::string* out) {
  char const* value = std::getenv(variable);
  if (!value) return;
  if (std::string(value) == "throw") throw std::runtime_error("probe hook failure");
  *out = value;
}

// A logger used from a static object's destructor, which runs during process exit. The object
// is constructed before the registry exists, so it is destroyed after the registry.
struct ExitLogger {
  boost::optional<Logger> logger;
  ~ExitLogger() {
    if (logger) LoggerStream(*logger, Level::WARN) << "logged during exit";
  }
};

}  // namespace

extern "C" void qarn_logging_get_logconf(std::string* out) { fillFromEnv("PROBE_HOOK_XML", out); }
extern "C" void qarn_logging_get_logconf_path(std::string* out) { fillFromEnv("PROBE_HOOK_PATH", out); }

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    for (std::size_t i = 0; i < args.size(); ++i) {
      std::string const& cmd = args[i];
      if (cmd == "params") {
        Logger logger = Logger::getLogger(args.at(++i).c_str());
        auto const& impl = logger.implementation();
        std::cout << "probe: params " << impl.name << ' ' << kLevelWords[impl.level] << ' ' << impl.sinks.size()
                  << std::endl;
      } else if (cmd == "log") {
        Logger logger = Logger::getLogger(args.at(i + 1).c_str());
        LoggerStream(logger, levelOf(args.at(i + 2))) << args.at(i + 3);
        i += 3;
      } else if (cmd == "many") {
        Logger logger = Logger::getLogger(args.at(i + 1).c_str());
        int count = std::stoi(args.at(i + 2));
        for (int n = 0; n < count; ++n) LoggerStream(logger, Level::INFO) << "line " << n;
        i += 2;
      } else if (cmd == "same") {
        bool same = &Logger::getLogger(args.at(i + 1).c_str()).implementation() ==
                    &Logger::getLogger(args.at(i + 2).c_str()).implementation();
        std::cout << "probe: same " << (same ? "yes" : "no") << std::endl;
        i += 2;
      } else if (cmd == "bad") {
        try {
          Logger::getLogger(args.at(++i).c_str());
          std::cout << "probe: accepted" << std::endl;
        } catch (std::exception const& e) {
          std::cout << "probe: error " << e.what() << std::endl;
        }
      } else if (cmd == "null") {
        try {
          Logger::getLogger(nullptr);
        } catch (std::exception const& e) {
          std::cout << "probe: error " << e.what() << std::endl;
        }
      } else if (cmd == "threads") {
        // 16 threads request the same 50 names at once; every name must map to one logger.
        constexpr int kThreads = 16, kNames = 50;
        std::vector<std::vector<Logger::Impl const*>> seen(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
          threads.emplace_back([t, &seen] {
            for (int n = 0; n < kNames; ++n) {
              int k = (n + t) % kNames;
              seen[t].resize(kNames);
              seen[t][k] = &Logger::getLogger(("probe.thread.n" + std::to_string(k)).c_str()).implementation();
            }
          });
        }
        for (auto& th : threads) th.join();
        std::set<Logger::Impl const*> distinct;
        bool same = true;
        for (int t = 0; t < kThreads; ++t)
          for (int n = 0; n < kNames; ++n) {
            same = same && seen[t][n] == seen[0][n];
            distinct.insert(seen[t][n]);
          }
        std::cout << "probe: threads " << (same ? "same" : "differ") << ' ' << distinct.size() << std::endl;
      } else if (cmd == "exit-logger") {
        static ExitLogger exitLogger;
        exitLogger.logger = Logger::getLogger("probe.exit");
      } else {
        std::cerr << "unknown probe command " << cmd << std::endl;
        return 2;
      }
    }
  } catch (std::exception const& e) {
    std::cout << "probe: exception " << e.what() << std::endl;
    return 3;
  }
  return 0;
}
