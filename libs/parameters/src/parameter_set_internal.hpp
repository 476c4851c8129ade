/*
 * Holds a set's content in key-ordered containers, with the children shared by pointer.
 */
#pragma once

#include <parameters/parameter.hpp>
#include <parameters/parameter_transformation.hpp>

#include <map>
#include <memory>
#include <string>

namespace qarn::mavo {

class ParameterSet;

/// The content of a ParameterSet.
class ParameterSetInternal {
public:
  std::map<std::string, Parameter> parameters;
  std::map<std::string, std::shared_ptr<ParameterSet>> children;
  // One key may carry several mappings; equal keys keep insertion order.
  std::multimap<std::string, ParameterTransformation> mappings;
};

}  // namespace qarn::mavo
