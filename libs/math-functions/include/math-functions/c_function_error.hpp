#pragma once

namespace qarn::math {

/// Result codes of a piecewise function object.
struct CFunctionError {
  enum code : int {
    E_OK = 1,                      ///< constructed or initialised successfully
    E_STRATEGY_OR_INIT = 2100,     ///< strategy creation failed / constructor with integer parameters failed
    E_CONSTRUCTION_FAILED = 2101,  ///< the plain constructor failed
  };
};

}  // namespace qarn::math
