#pragma once

#include <parameters/parameter_exception.hpp>

namespace qarn::mavo {

/// A parameter was declared wrongly (an invalid name).
class SpecificationException : public ParameterException {
public:
  using ParameterException::ParameterException;
};

}  // namespace qarn::mavo
