/*
 * Writes the listed keys of a parameter tree as key=value lines, in the order given. Each value's
 * stored type is matched against a fixed set of element types, and the parser library's
 * valueToText makes the text.
 */
#include <zvx-cmdline2/configuration_lines.hpp>

#include <cmdline/value_arg.hpp>
#include <parameters/parameter.hpp>
#include <qarn/diag/throw.hpp>

#include <boost/any.hpp>

#include <optional>
#include <stdexcept>
#include <vector>

namespace qarn::zvx {

namespace {

/// The value's text when it holds one of `Ts`, or of a list or list of lists of one of them.
template <class... Ts>
std::optional<std::string> textOf(boost::any const& value) {
  std::optional<std::string> text;
  auto tryType = [&]<class T>() {
    // A boost::any cast matches the exact stored type only, so at most one cast in the whole fold
    // succeeds; later types return here at once.
    if (text) return;
    if (auto const* v = boost::any_cast<T>(&value)) text = TCLAPS::valueToText(*v);
    if (auto const* v = boost::any_cast<std::vector<T>>(&value)) text = TCLAPS::valueToText(*v);
    if (auto const* v = boost::any_cast<std::vector<std::vector<T>>>(&value)) text = TCLAPS::valueToText(*v);
  };
  (tryType.template operator()<Ts>(), ...);
  return text;
}

}  // namespace

std::string configurationLines(qarn::mavo::ParameterSet const& parameters, std::vector<std::string> const& keys) {
  std::string lines;
  for (auto const& key : keys) {
    qarn::mavo::Parameter const* parameter = parameters.getParameterObject(key);
    if (parameter == nullptr) QARN_THROW(std::logic_error("parameter " + key + ": not in the parameter tree"));
    // A required key that was never set has no value of the run to show, so it gets no line at
    // all.
    if (parameter->isRequired() && !parameter->isSet()) continue;
    auto const text = textOf<bool, int, float, double, std::string>(parameter->getValue());
    if (!text) QARN_THROW(std::logic_error("parameter " + key + ": type not supported by cmdline tool"));
    lines += key + "=" + *text + "\n";
  }
  return lines;
}

}  // namespace qarn::zvx
