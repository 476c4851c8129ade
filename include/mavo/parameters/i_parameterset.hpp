#pragma once

// The framework's view of the parameter tree: node bodies declare their parameters on an
// IParameterSet and read them back with the typed getParameterValue<T>(key), which names the key
// and lists the whole set when the value is empty or of another type.
#include <parameters/i_parameterset.hpp>
#include <parameters/parameter_error_info.hpp>
