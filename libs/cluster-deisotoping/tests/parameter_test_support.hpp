#pragma once

#include <qarn/test_support/log_capture.hpp>

#include <parameters/i_parameterset.hpp>
#include <parameters/parameter_set.hpp>

#include <boost/any.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::test {

/// One `addParameter` call as a definition made it.
struct Declaration {
  std::string key;
  std::string description;
  boost::any defaultValue;
  bool required = false;
  std::shared_ptr<qarn::mavo::IConstraint const> constraint;
};

/// A parameter set that records every declaration in call order (the parameter tree keeps no
/// order) and holds the values without applying constraints, so that a test can also hand a
/// record words that a definition's value list keeps out.
class RecordingParameterSet : public qarn::mavo::IParameterSet {
public:
  using IParameterSet::addParameter;
  void addParameter(std::string const& name, std::string const& description, boost::any defaultValue, bool required,
                    std::shared_ptr<qarn::mavo::IConstraint const> constraint) override;
  boost::any const& getParameterValueAny(std::string const& key) override;
  boost::any const& getParameterValueAny(std::string const& key) const override;
  std::string toString() const override { return "recording parameter set"; }

  /// Replaces the value of a declared key (any type: a test may break the declared one).
  void set(std::string const& key, boost::any value);
  /// Sets a declared key from its text, converted to the declared type (bool as 1 or 0).
  void setFromText(std::string const& key, std::string const& text);
  bool declares(std::string const& key) const { return values.count(key) != 0; }

  std::vector<Declaration> declarations;
  std::map<std::string, boost::any> values;
};

/// One line per declaration: key | type | default | required or optional | constraint text or
/// none | "description" (quoted, so that trailing blanks show).
std::string renderDefinition(std::vector<Declaration> const& declarations);

/// A golden file of the tests' golden folder.
std::string readGolden(std::string const& name);

/// A golden definition: the lines between "@mobility" and "@end" belong to the ion-mobility
/// definition only.
std::string goldenDefinition(std::string const& name, bool ionMobility);

/// The key=value lines of a golden configuration file (comments skipped).
std::vector<std::pair<std::string, std::string>> goldenConfig(std::string const& name);

using qarn::test_support::capturedLog;

/// The message of the exception of type E that `f` throws; a test failure when it throws
/// nothing or something else.
template <class E, class F>
std::string messageOf(F&& f) {
  try {
    f();
  } catch (E const& e) {
    return e.what();
  } catch (...) {
    return "<other exception>";
  }
  return "<no exception>";
}

}  // namespace qarn::algorithm::cluster_deisotoping::test
