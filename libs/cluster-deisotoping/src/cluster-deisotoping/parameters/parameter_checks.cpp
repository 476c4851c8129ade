/*
 * Reads single numeric parameters and returns them only after a range check. A failed check ends
 * in refuse, which throws with the parameter key attached, so callers need no error return.
 */
#include "parameter_checks.hpp"

#include <parameters/i_parameterset.hpp>
#include <parameters/parameter_error_info.hpp>
#include <qarn/diag/throw.hpp>

#include <boost/exception/enable_error_info.hpp>

#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace qarn::algorithm::cluster_deisotoping::detail {
namespace {

std::string text(double v) {
  std::ostringstream s;
  // The classic locale keeps the decimal point and omits digit grouping, whatever the global
  // locale is.
  s.imbue(std::locale::classic());
  s << v;
  return s.str();
}

}  // namespace

void refuse(std::string const& key, std::string const& message) {
  QARN_THROW(boost::enable_error_info(std::invalid_argument(message)) << qarn::mavo::errinfo_parameter_key(key));
}

int atLeast(qarn::mavo::IParameterSet const& parameters, std::string const& key, int minimum) {
  int const v = parameters.getParameterValue<int>(key);
  if (v < minimum) {
    refuse(key, key + " must be at least " + std::to_string(minimum) + ", but is " + std::to_string(v));
  }
  return v;
}

float finiteFloat(qarn::mavo::IParameterSet const& parameters, std::string const& key) {
  double const v = parameters.getParameterValue<double>(key);
  auto const narrowed = static_cast<float>(v);
  // Checking after the narrowing also catches doubles beyond float range: 1e39 is finite as a
  // double but becomes infinity here.
  if (!std::isfinite(narrowed)) refuse(key, key + " must be a finite number, but is " + text(v));
  return narrowed;
}

float positiveFiniteFloat(qarn::mavo::IParameterSet const& parameters, std::string const& key) {
  double const v = parameters.getParameterValue<double>(key);
  auto const narrowed = static_cast<float>(v);
  // A tiny positive value such as 1e-50 narrows to 0 and is refused too; the message still shows
  // 1e-50.
  if (!std::isfinite(narrowed) || !(narrowed > 0.0f)) {
    refuse(key, key + " must be a positive finite number, but is " + text(v));
  }
  return narrowed;
}

}  // namespace qarn::algorithm::cluster_deisotoping::detail
