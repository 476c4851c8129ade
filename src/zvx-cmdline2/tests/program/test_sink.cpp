/*
 * Receives integer items in a serial flow graph node, so consume handles one at a time, and can
 * fail or raise events on a chosen number. setParameters copies the settings into the members that
 * consume reads, so it has to run before the first item arrives.
 */
#include "test_sink.hpp"

#include <mavo/nodes/internal/stopwatch.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/diag/throw.hpp>
#include <sqlite/cppsqlite3_exception.hpp>

#include <boost/any.hpp>

#include <sqlite3.h>

#include <stdexcept>

namespace zvx_test {

using qarn::mavo::ParameterSet;

TestSink::TestSink(qarn::mavo::ITopLevelWorkflow& topLevel, std::string const& name)
    : Node(topLevel, name),
      GenericNodeBase(topLevel, *this),
      node_(topLevel.get_tbb_flow_graph(), tbb::flow::serial, [this](IntItem const& item) {
        consume(item);
        return tbb::flow::continue_msg();
      }) {
  getEventListRef() = {"Noted", "Skipped", "Fatal"};
  inputPort<0>().receiver = &node_;
}

ParameterSet TestSink::getParameterDefinition() const {
  ParameterSet definition("");
  definition.addParameter("maxCharge", "highest charge kept", 2, false);
  definition.addParameter("raiseOn", "number of the item on which the events are raised", -1, false);
  // Empty by default, so even an item numbered -1, which matches the default raiseOn, raises
  // nothing.
  definition.addParameter("raise", "events raised on that item", std::vector<std::string>{}, false);
  return definition;
}

void TestSink::setParameters(std::shared_ptr<ParameterSet const> parameters) {
  maxCharge_ = boost::any_cast<int>(parameters->getParameterValueAny("maxCharge"));
  raiseOn_ = boost::any_cast<int>(parameters->getParameterValueAny("raiseOn"));
  raise_ = boost::any_cast<std::vector<std::string>>(parameters->getParameterValueAny("raise"));
}

// Works through the names in their given order: with "Noted" then "exception", the throw comes
// only if reactToEvent returned true for "Noted". A false return drops the remaining names and
// leaves the item's time unrecorded, as a throw does.
void TestSink::consume(IntItem const& item) {
  qarn::mavo::Stopwatch stopwatch;
  int const value = valueOf(item);
  if (value == raiseOn_) {
    std::string const info = "item " + std::to_string(value) + ", maxCharge " + std::to_string(maxCharge_);
    for (auto const& name : raise_) {
      if (name == "exception") QARN_THROW(std::runtime_error("test sink failed on " + info));
      if (name == "database") QARN_THROW(CppSQLite3Exception(SQLITE_CORRUPT, "test database is malformed"));
      if (!reactToEvent(qarn::mavo::ProcessingEvent(name, info))) return;
    }
  }
  recordNewTime(stopwatch.elapsed());
}

}  // namespace zvx_test
