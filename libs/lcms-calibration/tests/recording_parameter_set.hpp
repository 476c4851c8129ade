/*
 * Stands in for a real parameter set: code under test declares its parameters here, the test
 * overwrites some values through set, and the code then reads them back by key. The declarations
 * keep the defaults, while the map holds the current values.
 */
#pragma once

#include <parameters/i_parameterset.hpp>

#include <boost/any.hpp>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::test {

/// A parameter set that records declarations in order and lets a test put any value under a key,
/// also one that a constraint would refuse.
class RecordingParameterSet : public mavo::IParameterSet {
public:
  struct Declaration {
    std::string key;
    std::string description;
    boost::any value;
    bool required;
    std::shared_ptr<mavo::IConstraint const> constraint;
  };

  void addParameter(std::string const& key, std::string const& description, boost::any value, bool required,
                    std::shared_ptr<mavo::IConstraint const> constraint) override {
    // The first declaration of a key wins; a repeated one changes neither its default nor a value
    // set since.
    for (auto const& d : declarations)
      if (d.key == key) return;
    declarations.push_back({key, description, value, required, constraint});
    values[key] = value;
  }
  using mavo::IParameterSet::addParameter;

  boost::any const& getParameterValueAny(std::string const& key) override { return find(key); }
  boost::any const& getParameterValueAny(std::string const& key) const override { return find(key); }
  std::string toString() const override { return "recording parameter set"; }

  template <class T>
  void set(std::string const& key, T value) {
    // Throws std::out_of_range for an undeclared key, so declare first. T fixes the stored type: a
    // string literal would be held as char const*, not std::string.
    values.at(key) = boost::any(std::move(value));
  }

  std::vector<Declaration> declarations;
  std::map<std::string, boost::any> values;

private:
  boost::any const& find(std::string const& key) const {
    auto const it = values.find(key);
    if (it == values.end()) throw std::runtime_error("undeclared key " + key);
    return it->second;
  }
};

}  // namespace qarn::algorithm::test
