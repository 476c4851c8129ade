/*
 * Counts upwards from next_ as a plain body class that TestWorkflow wraps in a SourceNode. Only
 * count and enabled influence what produce hands out; the other parameters are declared but not
 * read here.
 */
#include "test_source_body.hpp"

#include <parameters/range_constraint.hpp>

#include <memory>
#include <vector>

namespace zvx_test {

void TestSourceBody::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  // The range admits 0, which makes produce return false on its first call.
  definition.addParameter("count", "number of items produced", 3, false,
                          std::make_shared<qarn::mavo::RangeConstraint<int>>(0, 1000));
  definition.addParameter("enabled", "produce anything at all", true, false);
  definition.addParameter("intensity", "minimum intensity", 1.5, false);
  definition.addParameter("ratio", "signal ratio", 0.25f, false);
  definition.addParameter("masses", "reference masses", std::vector<double>{1.5, 2.25}, false);
  definition.addParameter("charges", "charge groups", std::vector<std::vector<int>>{{1, 2}, {3}}, false);
  definition.addParameter("labels", "sample labels", std::vector<std::string>{"a", "b"}, false);
  definition.addParameter("mask", "channel mask", std::vector<bool>{true, false}, false);
}

void TestSourceBody::getEventList(std::set<std::string>&) {}

void TestSourceBody::setParameters(qarn::mavo::IParameterSet const& parameters) {
  count_ = parameters.getParameterValue<int>("count");
  enabled_ = parameters.getParameterValue<bool>("enabled");
}

bool TestSourceBody::produce(int& value, qarn::mavo::IMetaData&) {
  // On false, value is left untouched. With count 2, successive calls give 0, 1 and then false,
  // and next_ stays at 2.
  if (!enabled_ || next_ >= count_) return false;
  value = next_++;
  return true;
}

}  // namespace zvx_test
