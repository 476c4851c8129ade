#pragma once

// Sets every required key of a parameter tree that has not been set to its default, as a program
// run does for the keys that its top-level workflow fills in, so that a sub-workflow can run on
// its own in a test or benchmark.

#include <parameters/parameter.hpp>
#include <parameters/parameter_set.hpp>

#include <string>

namespace qarn::test_support {

inline void setRequiredToDefaults(qarn::mavo::ParameterSet& parameters) {
  for (std::string const& key : parameters.getKeys()) {
    qarn::mavo::Parameter const* parameter = parameters.getParameterObject(key);
    if (parameter->isRequired() && !parameter->isSet()) parameters.setParameterValue(key, parameter->getValue());
  }
}

}  // namespace qarn::test_support
