// Writes through the Windows status channels and the debugger-output sink, for a test that runs
// it under Wine with the debugstr channel on and reads the debugger lines from its output.
#include "debug_output_sink.hpp"

#include <qarn/logging/status.hpp>

#include <boost/make_shared.hpp>

#include <string>

int main() {
  using namespace qarn::logging::impl;
  do_report(Status::WARN, "probe warning", "src/lib/sinks", 12, "main");
  do_report(Status::INFO, "probe info", "C:\\src\\lib\\config.cpp", 7, "main");
  do_report(static_cast<Status::type>(9), "probe other", "plain", 1, "main");
  DebugOutputSink sink(boost::make_shared<ConsoleOutput>());
  sink.write(Event{"probe sink line\n", qarn::logging::Level::INFO});
  output_debug_fmt_message("probe formatted %d %s\n", 42, std::string(6000, 'y').c_str());
  return 0;
}
