#include <zvx-cmdline2/failure_text.hpp>

#include <parameters/parameter_exception.hpp>

#include <stdexcept>

namespace qarn::zvx {
namespace {

/// The key of the parameter tree's "Parameter '<path>' required but not set. ..." (the root's
/// keys have a "." in front), empty for any other text.
std::string requiredKeyNotSet(std::string const& what) {
  std::string const head = "Parameter '";
  std::string const tail = "' required but not set.";
  if (what.rfind(head, 0) != 0) return {};
  auto const end = what.find(tail);
  if (end == std::string::npos) return {};
  std::string key = what.substr(head.size(), end - head.size());
  if (!key.empty() && key.front() == '.') key.erase(0, 1);
  return key;
}

}  // namespace

std::string failureText(std::exception const& failure, std::vector<std::string> const& notGiven) {
  if (auto const* refused = dynamic_cast<qarn::mavo::ParameterException const*>(&failure)) return refused->getMessage();
  if (dynamic_cast<std::invalid_argument const*>(&failure) != nullptr) {
    if (std::string const key = requiredKeyNotSet(failure.what()); !key.empty()) {
      std::string text = "required key not set: " + key + " (give it as --" + key + " <value>, or as " + key +
                         "=<value> in the --readconfig file)";
      std::string others;
      for (auto const& other : notGiven)
        if (other != key) others += (others.empty() ? "" : ", ") + other;
      if (!others.empty()) text += "; not given either: " + others;
      return text;
    }
  }
  return failure.what();
}

}  // namespace qarn::zvx
