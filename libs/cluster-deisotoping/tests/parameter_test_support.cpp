/*
 * Turns parameter definitions and golden files into plain text and values that tests can compare.
 * A definition calls addParameter on the recording set, which keeps the call list for
 * renderDefinition and a separate key-to-value map for the lookups and setters. The golden readers
 * all load through readGolden, so a missing file throws in each of them.
 */
#include "parameter_test_support.hpp"


#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <unistd.h>

namespace qarn::algorithm::cluster_deisotoping::test {
namespace {

// Without a precision, to_chars writes the fewest digits that read back as the same double, so
// 0.05 gives "0.05" where std::to_string gives "0.050000". It adds no terminating zero, hence the
// end pointer.
std::string shortest(double v) {
  char buf[64];
  auto const r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The pointer form of any_cast returns null on a mismatch instead of throwing, and it matches
// exact types only: a float default does not count as double.
std::string typeAndValue(boost::any const& v) {
  if (auto const* b = boost::any_cast<bool>(&v)) return std::string("bool | ") + (*b ? "true" : "false");
  if (auto const* i = boost::any_cast<int>(&v)) return "int | " + std::to_string(*i);
  if (auto const* d = boost::any_cast<double>(&v)) return "double | " + shortest(*d);
  if (auto const* s = boost::any_cast<std::string>(&v)) return "string | \"" + *s + "\"";
  return std::string("other: ") + v.type().name() + " | ?";
}

}  // namespace

void RecordingParameterSet::addParameter(std::string const& name, std::string const& description,
                                         boost::any defaultValue, bool required,
                                         std::shared_ptr<qarn::mavo::IConstraint const> constraint) {
  // Every call is recorded (a repeated key shows in the golden text); the first value wins, as
  // in the parameter tree.
  declarations.push_back(Declaration{name, description, defaultValue, required, std::move(constraint)});
  // Moving is possible here because the declaration above took its own copy.
  values.try_emplace(name, std::move(defaultValue));
}

boost::any const& RecordingParameterSet::getParameterValueAny(std::string const& key) {
  // The const view selects the other overload; without it this function would call itself forever.
  return std::as_const(*this).getParameterValueAny(key);
}

boost::any const& RecordingParameterSet::getParameterValueAny(std::string const& key) const {
  auto const it = values.find(key);
  if (it == values.end()) throw std::out_of_range("no parameter " + key);
  return it->second;
}

void RecordingParameterSet::set(std::string const& key, boost::any value) {
  auto const it = values.find(key);
  // Looking the key up first keeps a misspelt one from silently becoming a new entry.
  if (it == values.end()) throw std::out_of_range("no parameter " + key);
  it->second = std::move(value);
}

void RecordingParameterSet::setFromText(std::string const& key, std::string const& text) {
  // The type comes from the value held now, so after `set` has stored a string under a double key,
  // later text stays a string.
  auto const& type = getParameterValueAny(key).type();
  if (type == typeid(bool)) {
    set(key, text == "1");
  } else if (type == typeid(int)) {
    set(key, std::stoi(text));
  } else if (type == typeid(double)) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    set(key, v);
  } else {
    set(key, text);
  }
}

std::string renderDefinition(std::vector<Declaration> const& declarations) {
  std::string out;
  for (auto const& d : declarations) {
    std::string const constraint = d.constraint ? d.constraint->description() : "none";
    out += d.key + " | " + typeAndValue(d.defaultValue) + " | " + (d.required ? "required" : "optional") + " | " +
           constraint + " | \"" + d.description + "\"\n";
  }
  return out;
}

std::string readGolden(std::string const& name) {
  std::ifstream in(std::string(CLUSTER_DEISOTOPING_GOLDEN_DIR) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("golden file missing: " + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines A, @mobility, B, @end, C give A, B, C with ion mobility and A, C without; the markers
// are dropped either way.
std::string goldenDefinition(std::string const& name, bool ionMobility) {
  std::istringstream in(readGolden(name));
  std::string out;
  std::string line;
  bool inMobilityBlock = false;
  while (std::getline(in, line)) {
    if (line == "@mobility") {
      inMobilityBlock = true;
    } else if (line == "@end") {
      inMobilityBlock = false;
    } else if (ionMobility || !inMobilityBlock) {
      out += line + "\n";
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> goldenConfig(std::string const& name) {
  std::istringstream in(readGolden(name));
  std::vector<std::pair<std::string, std::string>> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Only the first '=' splits, so "a=b=c" gives "a" and "b=c".
    auto const eq = line.find('=');
    out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}


}  // namespace qarn::algorithm::cluster_deisotoping::test
