#pragma once

// Helpers of the sink tests: configured bodies, the files of a folder and an acquisition folder.
#include <mavo/datatypes/dummy_meta_data.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <boost/any.hpp>
#include <boost/filesystem.hpp>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zorvex_sink_test {

/// A body of `Body` configured from its parameter definition with `values` set.
template <class Body>
void configure(Body& body, std::vector<std::pair<std::string, boost::any>> const& values) {
  qarn::mavo::ParameterSet parameters("Sink");
  Body::getParameterDefinition(parameters);
  for (auto const& [key, value] : values) parameters.setParameterValue(key, value);
  body.setParameters(parameters);
}

/// The names of the entries of `dir`.
inline std::set<std::string> filesIn(boost::filesystem::path const& dir) {
  std::set<std::string> names;
  for (auto const& entry : boost::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

/// The message of the std::exception that `f` throws, or "<no error>".
template <class F>
std::string errorOf(F&& f) {
  try {
    f();
  } catch (std::exception const& e) {
    return e.what();
  }
  return "<no error>";
}

inline qarn::mavo::DummyMetaData const& noMeta() {
  static qarn::mavo::DummyMetaData const meta;
  return meta;
}

}  // namespace zorvex_sink_test
