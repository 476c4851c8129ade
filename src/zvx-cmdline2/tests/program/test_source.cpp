/*
 * Runs a counter inside a TBB input node: the lambda hands out next_ until it reaches count_, and
 * the preparation callback sets it back to 0. The node produces nothing until startSending
 * activates it, which leaves time to connect the port and set the parameters.
 */
#include "test_source.hpp"

#include <parameters/parameter_set.hpp>
#include <parameters/range_constraint.hpp>

#include <boost/any.hpp>

#include <string>
#include <vector>

namespace zvx_test {

using qarn::mavo::ParameterSet;

TestSource::TestSource(qarn::mavo::ITopLevelWorkflow& topLevel, std::string const& name)
    : Node(topLevel, name), node_(topLevel.get_tbb_flow_graph(), [this](tbb::flow_control& control) {
        if (!enabled_ || next_ >= count_) {
          // TBB ignores the item returned after stop(). With count 3 the node emits 0, 1 and 2,
          // and the fourth call ends here.
          control.stop();
          return IntItem();
        }
        return makeIntItem(next_++);
      }) {
  outputPort<0>().sender = &node_;
  registerPreparationCallback([this] { next_ = 0; });
}

ParameterSet TestSource::getParameterDefinition() const {
  ParameterSet definition("");
  definition.addParameter("count", "number of items produced", 3, false,
                          std::make_shared<qarn::mavo::RangeConstraint<int>>(0, 1000));
  definition.addParameter("enabled", "produce anything at all", true, false);
  definition.addParameter("intensity", "minimum intensity", 1.5, false);
  definition.addParameter("ratio", "signal ratio", 0.25f, false);
  definition.addParameter("masses", "reference masses", std::vector<double>{1.5, 2.25}, false);
  definition.addParameter("charges", "charge groups", std::vector<std::vector<int>>{{1, 2}, {3}}, false);
  definition.addParameter("labels", "sample labels", std::vector<std::string>{"a", "b"}, false);
  definition.addParameter("mask", "channel mask", std::vector<bool>{true, false}, false);
  return definition;
}

void TestSource::setParameters(std::shared_ptr<ParameterSet const> parameters) {
  // any_cast needs the exact stored type and throws bad_any_cast otherwise, so the defaults
  // declared above must stay an int and a bool.
  count_ = boost::any_cast<int>(parameters->getParameterValueAny("count"));
  enabled_ = boost::any_cast<bool>(parameters->getParameterValueAny("enabled"));
}

void TestSource::startSending() { node_.activate(); }

}  // namespace zvx_test
