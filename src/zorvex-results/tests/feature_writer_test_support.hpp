#pragma once

// Helpers of the feature writer tests: a configured body, a callback that keeps the reported
// events, and a plain read-only look at a written file.
#include <zorvex/feature_writer.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/parameter_set.hpp>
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

/// Result rows of a numeric query on a file, every field as a double (NaN for NULL).
inline std::vector<std::vector<double>> queryNumbers(std::string const& path, std::string const& sql) {
  CppSQLite3DB db;
  db.open(path, CppSQLite3DB::OpenMode::ReadOnly);
  std::vector<std::vector<double>> rows;
  CppSQLite3Query q = db.execQuery(sql);
  for (; !q.eof(); q.nextRow()) {
    std::vector<double> row;
    for (int i = 0; i < q.numFields(); ++i)
      row.push_back(q.fieldIsNull(i) ? std::numeric_limits<double>::quiet_NaN() : q.getFloatField(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

/// The single number a query returns.
inline double queryNumber(std::string const& path, std::string const& sql) {
  auto const rows = queryNumbers(path, sql);
  return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : -1.0;
}

}  // namespace zorvex_test
