// Every numeric setting of the feature finder's parameter tree is bounded where it is declared:
// a finite range for each number and for each element of a list, so that NaN, the infinities
// and values whose work a run cannot afford are refused when the value is set, before any node
// runs, with a message that names the key, the value and the range.

#include <zorvex/workflow/top_level_zvx_workflow.hpp>

#include <parameters/all_of_constraint.hpp>
#include <parameters/parameter_set.hpp>
#include <parameters/range_constraint.hpp>
#include <parameters/vector_of_range_constraint.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace zvx_workflow_test {
namespace {

using qarn::mavo::AllOfConstraint;
using qarn::mavo::IConstraint;
using qarn::mavo::Parameter;
using qarn::mavo::ParameterException;
using qarn::mavo::ParameterSet;
using qarn::mavo::RangeConstraint;
using qarn::mavo::VectorOfRangeConstraint;

enum class Kind { Other, Double, Int, DoubleList, FloatList, IntList };

Kind kindOf(boost::any const& value) {
  std::type_index const t(value.type());
  if (t == typeid(double)) return Kind::Double;
  if (t == typeid(int)) return Kind::Int;
  if (t == typeid(std::vector<double>) || t == typeid(std::vector<std::vector<double>>)) return Kind::DoubleList;
  if (t == typeid(std::vector<float>) || t == typeid(std::vector<std::vector<float>>)) return Kind::FloatList;
  if (t == typeid(std::vector<int>) || t == typeid(std::vector<std::vector<int>>)) return Kind::IntList;
  EXPECT_NE(t, std::type_index(typeid(float))) << "a float setting is read nowhere as such";
  return Kind::Other;
}

template <class T>
bool finitePair(T lo, T hi) {
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(lo) && std::isfinite(hi) && lo <= hi;
  return lo <= hi;
}

/// True when `c` (or a part of it) is a finite range of the kind's element type.
bool bounded(IConstraint const* c, Kind kind) {
  if (c == nullptr) return false;
  if (auto const* all = dynamic_cast<AllOfConstraint const*>(c)) {
    for (auto const& part : all->parts())
      if (bounded(part.get(), kind)) return true;
    return false;
  }
  switch (kind) {
    case Kind::Double:
      if (auto const* r = dynamic_cast<RangeConstraint<double> const*>(c)) return finitePair(r->lower(), r->upper());
      return false;
    case Kind::Int:
      if (auto const* r = dynamic_cast<RangeConstraint<int> const*>(c)) return finitePair(r->lower(), r->upper());
      return false;
    case Kind::DoubleList:
      if (auto const* r = dynamic_cast<VectorOfRangeConstraint<double> const*>(c)) return finitePair(r->lower(), r->upper());
      return false;
    case Kind::FloatList:
      if (auto const* r = dynamic_cast<VectorOfRangeConstraint<float> const*>(c)) return finitePair(r->lower(), r->upper());
      return false;
    case Kind::IntList:
      if (auto const* r = dynamic_cast<VectorOfRangeConstraint<int> const*>(c)) return finitePair(r->lower(), r->upper());
      return false;
    case Kind::Other:
      break;
  }
  return false;
}

/// The parameter's own constraint, or else those of the keys its set passes its value on to.
std::vector<std::shared_ptr<IConstraint const>> effectiveConstraints(ParameterSet const& tree, std::string const& key) {
  Parameter const* p = tree.getParameterObject(key);
  if (p->getConstraint()) return {p->getConstraint()};
  auto const dot = key.rfind('.');
  ParameterSet const* owner = &tree;
  std::shared_ptr<ParameterSet const> child;
  if (dot != std::string::npos) {
    child = tree.findParameterSet(key.substr(0, dot));
    owner = child.get();
  }
  return owner->getDependentConstraints(*p);
}

/// A value of the parameter's type that holds `bad` (as the only element of a list).
boost::any holding(Kind kind, boost::any const& like, double bad) {
  std::type_index const t(like.type());
  switch (kind) {
    case Kind::Double: return bad;
    case Kind::DoubleList:
      if (t == typeid(std::vector<double>)) return std::vector<double>{bad};
      return std::vector<std::vector<double>>{{bad}};
    case Kind::FloatList:
      if (t == typeid(std::vector<float>)) return std::vector<float>{static_cast<float>(bad)};
      return std::vector<std::vector<float>>{{static_cast<float>(bad)}};
    default: return {};
  }
}

TEST(FourDimensionalTree, EveryNumericSettingHasAFiniteRange) {
  qarn::zvx::TopLevelZvxWorkflow workflow(false, qarn::zvx::Ms4d);
  ParameterSet const tree = workflow.getParameterDefinition();
  int numeric = 0;
  for (auto const& key : tree.getKeys()) {
    Parameter const* p = tree.getParameterObject(key);
    Kind const kind = kindOf(p->getValue());
    if (kind == Kind::Other) continue;
    ++numeric;
    auto const constraints = effectiveConstraints(tree, key);
    bool ok = !constraints.empty();
    for (auto const& c : constraints) ok = ok && bounded(c.get(), kind);
    EXPECT_TRUE(ok) << key << ": " << p->toString();
  }
  // The walk saw the tree (the calibration, clustering and deisotoping keys among others).
  EXPECT_GT(numeric, 150);
}

TEST(FourDimensionalTree, NanAndTheInfinitiesAreRefusedForEveryVisibleNumberNamingTheKey) {
  qarn::zvx::TopLevelZvxWorkflow workflow(false, qarn::zvx::Ms4d);
  ParameterSet const definition = workflow.getParameterDefinition();
  double const inf = std::numeric_limits<double>::infinity();
  for (auto const& key : definition.getKeys()) {
    Parameter const* p = definition.getParameterObject(key);
    if (p->isHidden()) continue;
    Kind const kind = kindOf(p->getValue());
    if (kind != Kind::Double && kind != Kind::DoubleList && kind != Kind::FloatList) continue;
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
      ParameterSet tree(definition);
      try {
        tree.setParameterValue(key, holding(kind, p->getValue(), bad));
        ADD_FAILURE() << key << " accepted " << bad;
      } catch (ParameterException const& e) {
        EXPECT_THAT(e.getMessage(), testing::StartsWith("Parameter '" + key + "': Value ")) << key;
        EXPECT_THAT(e.getMessage(), testing::HasSubstr("does not meet constraint: ")) << key;
      }
    }
  }
}

}  // namespace
}  // namespace zvx_workflow_test
