#pragma once

// Helpers of the feature writer tests: a configured body, a callback that keeps the reported
// events, and a plain read-only look at a written file.
#include <zorvex/feature_writer.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/test_support/sqlite_query.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace zorvex_test {

/// Keeps every event reported to it.
class RecordingCallback : public qarn::mavo::IAlgorithmCallback {
public:
  bool cancellationRequested() const override { return false; }
  void reportProgress(double) const override {}
  void reportEvent(qarn::mavo::ProcessingEvent const& event) const override {
    events.emplace_back(event.getName(), event.getInfo());
  }
  mutable std::vector<std::pair<std::string, std::string>> events;
};

/// A body of `Body` configured with the given values.
template <class Body>
Body makeWriterBody(bool enable, bool writeRawPeaks, std::map<std::string, std::string> const& all = {}) {
  qarn::mavo::ParameterSet parameters("IsotopeClustersOutput");
  Body::getParameterDefinition(parameters);
  parameters.setParameterValue("enable", enable);
  parameters.setParameterValue("writeRawPeaks", writeRawPeaks);
  parameters.setParameterValue("allParameters", all);
  Body body;
  body.setParameters(parameters);
  return body;
}

using qarn::test_support::queryNumber;
using qarn::test_support::queryNumbers;

}  // namespace zorvex_test
