/*
 * Replaces placeholders in a log file path with values from a fixed table or the environment.
 * expand_variables scans from left to right and collects literal text and values in a separate
 * string, checking its length after each append. Substituted values are not scanned again.
 */
#include "path_placeholders.hpp"

#include "size_text.hpp"
#include "sys_helpers.hpp"

#include <boost/filesystem/path.hpp>
#include <boost/throw_exception.hpp>

#include <cstdio>
#include <stdexcept>
#include <unordered_map>

namespace qarn::logging::impl {

namespace {

using value_function = std::string (*)();

std::string do_exe_home() { return boost::filesystem::path(sysdep::executablePath()).parent_path().string(); }
std::string do_user_home() { return sysdep::userHome(); }
std::string do_user_data_home() { return sysdep::userDataHome(); }
std::string do_talvek_sys_data_home() { return sysdep::talvekSystemDataPath(true); }
std::string do_pid() { return std::to_string(sysdep::currentProcessIdBits()); }
std::string do_xpid() {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(sysdep::currentProcessIdBits()));
  return buf;
}

// Keys include the dollar sign and braces, so text cut from the path is looked up as it stands.
// The functions run at each use; no value is stored.
std::unordered_map<std::string, value_function> const& known_vars() {
  static std::unordered_map<std::string, value_function> const table = {
      {"${exe.home}", &do_exe_home},
      {"${user.home}", &do_user_home},
      {"${user.data.home}", &do_user_data_home},
      {"${talvek.sys.data.home}", &do_talvek_sys_data_home},
      {"${pid}", &do_pid},
      {"${xpid}", &do_xpid},
  };
  return table;
}

}  // namespace

void expand_variables(std::string& path) {
  // Only an alias: path stays unchanged until the last line, which keeps positions valid, lets the
  // error show the original text and leaves path intact on a throw.
  std::string const& source = path;
  std::string result;
  std::size_t pos = 0;
  auto append = [&](std::string const& text) {
    result += text;
    if (result.size() > RollingFileLimits::maxExpandedPathLength)
      BOOST_THROW_EXCEPTION(std::runtime_error("Expanded log file path exceeds " +
                                               std::to_string(RollingFileLimits::maxExpandedPathLength) +
                                               " characters: " + source));
  };
  for (;;) {
    std::size_t dollar = source.find('$', pos);
    if (dollar == std::string::npos || dollar + 1 >= source.size() || source[dollar + 1] != '{') break;
    std::size_t close = source.find('}', dollar + 1);
    if (close == std::string::npos) break;
    std::string candidate = source.substr(dollar, close - dollar + 1);
    append(source.substr(pos, dollar - pos));
    auto const& table = known_vars();
    if (auto it = table.find(candidate); it != table.end()) {
      append(it->second());
      pos = close + 1;
    } else if (candidate.size() > 7 && candidate.compare(0, 6, "${env:") == 0) {
      // The prefix takes 6 characters and the brace 1: "${env:HOME}" has 11, leaving 4 for the
      // name. An unset variable adds nothing.
      auto value = sysdep::getenvvar(candidate.substr(6, candidate.size() - 7));
      if (value) append(*value);
      pos = close + 1;
    } else {
      // Unknown placeholders stay as text, but only the dollar is passed over, so one nested
      // inside is still found: with process id 42, "${foo${pid}}" becomes "${foo42}".
      append("$");
      pos = dollar + 1;
    }
  }
  append(source.substr(pos));
  path = std::move(result);
}

}  // namespace qarn::logging::impl
