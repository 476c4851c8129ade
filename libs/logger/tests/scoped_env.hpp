#pragma once

#include <boost/optional.hpp>

#include <cstdlib>
#include <string>

namespace qarn::logging::test {

/// Sets (or, with a null value, removes) an environment variable for one scope.
class ScopedEnv {
public:
  ScopedEnv(char const* name, char const* value) : name_(name) {
    if (char const* old = std::getenv(name)) old_ = std::string(old);
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  ScopedEnv(ScopedEnv const&) = delete;
  ScopedEnv& operator=(ScopedEnv const&) = delete;

private:
  std::string name_;
  boost::optional<std::string> old_;
};

}  // namespace qarn::logging::test
