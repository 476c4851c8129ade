// bench-deps: sysutils
// Cost of the ISO-8601 conversions; the zone-less writer with microseconds stamps every log line.
#include <qarn/sys/local_time.hpp>
#include <qarn/sys/posix_time.hpp>

#include <benchmark/benchmark.h>
#include <boost/date_time/posix_time/posix_time.hpp>

namespace {

// Built during static initialization, outside any timing. The fraction fills all six microsecond
// digits.
const boost::posix_time::ptime sample(boost::gregorian::date(2020, 1, 2),
                                      boost::posix_time::hours(3) + boost::posix_time::microseconds(123456));

void writeMicroseconds(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(qarn::sys::posix::toIsoExtendedString(sample, qarn::sys::posix::FormatOption::Microseconds));
  }
}
BENCHMARK(writeMicroseconds);

void readMicroseconds(benchmark::State& state) {
  // The same instant as sample, with a space between date and time. Kept outside the loop so that
  // creating the string is not timed.
  const std::string text = "2020-01-02 03:00:00.123456";
  for (auto _ : state) {
    benchmark::DoNotOptimize(qarn::sys::posix::fromIsoExtendedString(text, qarn::sys::posix::FormatOption::Microseconds));
  }
}
BENCHMARK(readMicroseconds);

void nowZonedMilliseconds(benchmark::State& state) {
  const auto option = static_cast<qarn::sys::local_time::FormatOption::type>(5);
  for (auto _ : state) {
    // Reads the clock in every iteration, so the result is the cost of now() plus formatting, not
    // of the conversion alone.
    benchmark::DoNotOptimize(qarn::sys::local_time::toIsoExtendedString(qarn::sys::local_time::now(), option));
  }
}
BENCHMARK(nowZonedMilliseconds);

}  // namespace
