/*
 * Compares each item number with raiseOn_ and, on a match, walks the configured names to report
 * events, throw an error or hold the run. setParameters fills the three values that consume reads,
 * and callback has to be set before an item can report an event or wait.
 */
#include "test_sink_body.hpp"

#include <mavo/nodes/processing_event.hpp>
#include <qarn/diag/throw.hpp>
#include <sqlite/cppsqlite3_exception.hpp>

#include <sqlite3.h>

#include <chrono>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace zvx_test {

void TestSinkBody::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  definition.addParameter("maxCharge", "highest charge kept", 2, false);
  definition.addParameter("raiseOn", "number of the item on which the events are raised", -1, false);
  definition.addParameter("raise", "events raised on that item", std::vector<std::string>{}, false);
}

// TestWorkflow sets a policy on its sink for each of these names, so a renamed event has to change
// in both places.
void TestSinkBody::getEventList(std::set<std::string>& events) { events.insert({"Noted", "Skipped", "Fatal"}); }

void TestSinkBody::setParameters(qarn::mavo::IParameterSet const& parameters) {
  maxCharge_ = parameters.getParameterValue<int>("maxCharge");
  raiseOn_ = parameters.getParameterValue<int>("raiseOn");
  raise_ = parameters.getParameterValue<std::vector<std::string>>("raise");
}

void TestSinkBody::waitForCancellation() const {
  std::cout << "waiting for a stop" << std::endl;
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The steady clock keeps the time limit independent of changes to the system time.
  while (!callback->cancellationRequested() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void TestSinkBody::consume(int const& value, qarn::mavo::IMetaData const&) {
  // The default of -1 matches nothing from a source that counts from 0.
  if (value != raiseOn_) return;
  std::string const info = "item " + std::to_string(value) + ", maxCharge " + std::to_string(maxCharge_);
  for (std::size_t k = 0; k < raise_.size(); ++k) {
    std::string const& name = raise_[k];
    if (name == "exception") QARN_THROW(std::runtime_error("test sink failed on " + info));
    if (name == "database") QARN_THROW(CppSQLite3Exception(SQLITE_CORRUPT, "test database is malformed"));
    if (name == "wait") {
      waitForCancellation();
      // A wait is no event, so as the last name it lets consume return normally.
      continue;
    }
    // With raise {"Noted", "Fatal"}, Noted is reported at k = 0 and the loop goes on, while Fatal
    // at k = 1 is the last and leaves by the throw.
    if (k + 1 == raise_.size()) throw qarn::mavo::ProcessingEvent(name, info);
    callback->reportEvent(qarn::mavo::ProcessingEvent(name, info));
  }
}

}  // namespace zvx_test
