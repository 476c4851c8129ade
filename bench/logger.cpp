// bench-deps: logger
// Cost of a disabled log statement, and enabled lines per second into a rolling file sink and
// through an asynchronous sink, from 1 and 16 threads. The configuration is written to a
// temporary folder and handed over through QARN_LOGGING_LOGCONF_PATH before the first logger.
#include <qarn/logging/logger.hpp>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

namespace {

// Atomic because operator new may run on any thread. Relaxed order is enough, since the number is
// a plain tally and no other data is published through it.
std::atomic<std::size_t> allocations{0};

}  // namespace

// Counts every allocation of the process, so that a statement can show it allocates nothing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure here, so a request for 0 bytes is
  // raised to 1.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Memory comes from malloc in the replaced operator new, so both forms of delete must hand it to
// free. The sized form ignores the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using qarn::logging::Level;
using qarn::logging::Logger;
using qarn::logging::LoggerStream;

// The static initialiser writes the configuration once, even if several benchmark threads arrive
// together. The process id in the folder name keeps parallel runs from sharing log files.
std::filesystem::path const& benchFolder() {
  static std::filesystem::path const folder = [] {
    auto dir = std::filesystem::temp_directory_path() / ("qarn-bench-logger-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream conf(dir / "logconf.xml");
    // The asynchronous sink wraps a file sink of its own, so it never shares a file with the
    // synchronous one. Loggers without an entry here fall to the root and its null sink.
    conf << "<qarn-logconf>"
            "<sink name=\"file\" class=\"qarn.logging.RollingFileSink\"><file-path>"
         << (dir / "file.log").string()
         << "</file-path><max-file-size>16M</max-file-size><max-backups>1</max-backups></sink>"
            "<sink name=\"asyncfile\" class=\"qarn.logging.RollingFileSink\"><file-path>"
         << (dir / "async.log").string()
         << "</file-path><max-file-size>16M</max-file-size><max-backups>1</max-backups></sink>"
            "<sink name=\"async\" class=\"qarn.logging.AsyncSink\"><sink ref=\"asyncfile\"/></sink>"
            "<sink name=\"none\" class=\"qarn.logging.NullSink\"/>"
            "<root level=\"INFO\"><sink ref=\"none\"/></root>"
            "<logger name=\"bench.quiet\" level=\"INFO\"><sink ref=\"file\"/></logger>"
            "<logger name=\"bench.file\" level=\"INFO\"><sink ref=\"file\"/></logger>"
            "<logger name=\"bench.async\" level=\"INFO\"><sink ref=\"async\"/></logger>"
            "</qarn-logconf>";
    // Closing flushes the file before the variable announces its path, so a reader cannot find it
    // half written.
    conf.close();
    ::setenv("QARN_LOGGING_LOGCONF_PATH", (dir / "logconf.xml").c_str(), 1);
    return dir;
  }();
  return folder;
}

Logger makeLogger(char const* name) {
  // Called for its side effect: the configuration must be in place before getLogger runs.
  benchFolder();
  return Logger::getLogger(name);
}

// A function-local static delays creation to the first use, and its initialisation is thread-safe,
// which matters once 16 threads ask for a logger.
Logger& quietLogger() {
  static Logger logger = makeLogger("bench.quiet");
  return logger;
}
Logger& fileLogger() {
  static Logger logger = makeLogger("bench.file");
  return logger;
}
Logger& asyncLogger() {
  static Logger logger = makeLogger("bench.async");
  return logger;
}

void BM_DisabledStatement(benchmark::State& state) {
  Logger& logger = quietLogger();
  int value = 42;
  // Read after the logger exists, so that the allocations made while creating it and the
  // configuration are not charged to the statement.
  std::size_t before = allocations.load();
  for (auto _ : state) {
    // DEBUG lies below the logger's INFO level, yet the operands still pass through operator<<,
    // and that is part of the measured cost.
    LoggerStream(logger, Level::DEBUG) << "value " << value << " of " << 3.5;
    benchmark::DoNotOptimize(value);
  }
  // The tally covers the whole process, so a stray allocation elsewhere shows up as a small
  // fraction: 3 allocations in 1000 iterations give 0.003.
  state.counters["allocs_per_stmt"] =
      benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_DisabledStatement);

// With several threads each one runs this function with its own n, so line numbers repeat across
// threads. The library adds up the items of the threads, and real time turns the sum into lines
// per wall-clock second.
void enabledLines(benchmark::State& state, Logger& logger) {
  int n = 0;
  for (auto _ : state) LoggerStream(logger, Level::INFO) << "benchmark line " << ++n << " value " << 3.25;
  state.SetItemsProcessed(state.iterations());
}

void BM_FileSinkLines(benchmark::State& state) { enabledLines(state, fileLogger()); }
BENCHMARK(BM_FileSinkLines)->Threads(1)->Threads(16)->UseRealTime();

// No flush follows the loop, so the time covers the logging statements and not the writing of any
// lines still queued at the end.
void BM_AsyncSinkLines(benchmark::State& state) { enabledLines(state, asyncLogger()); }
BENCHMARK(BM_AsyncSinkLines)->Threads(1)->Threads(16)->UseRealTime();

}  // namespace
