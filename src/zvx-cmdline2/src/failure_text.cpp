/*
 * Chooses a failure's text by its dynamic type: a refused parameter gives its own message, a
 * missing required key gives both ways to supply it, and anything else gives what(), as does a
 * missing key with an empty path.
 */
#include <zvx-cmdline2/failure_text.hpp>

#include <parameters/parameter_exception.hpp>
#include <parameters/required_parameter_not_set.hpp>

namespace qarn::zvx {

std::string failureText(std::exception const& failure, std::vector<std::string> const& notGiven) {
  if (auto const* refused = dynamic_cast<qarn::mavo::ParameterException const*>(&failure)) return refused->getMessage();
  if (auto const* missing = dynamic_cast<qarn::mavo::RequiredParameterNotSet const*>(&failure)) {
    // The root's keys carry a "." in front of their name.
    std::string const& path = missing->path();
    std::string const key = !path.empty() && path.front() == '.' ? path.substr(1) : path;
    if (!key.empty()) {
      std::string text = "required key not set: " + key + " (give it as --" + key + " <value>, or as " + key +
                         "=<value> in the --readconfig file)";
      std::string others;
      // The key already named is skipped: for ".a" with a, b and c not given, the text ends in "b,
      // c".
      for (auto const& other : notGiven)
        if (other != key) others += (others.empty() ? "" : ", ") + other;
      if (!others.empty()) text += "; not given either: " + others;
      return text;
    }
  }
  return failure.what();
}

}  // namespace qarn::zvx
