#pragma once

#include <parameters/constraint.hpp>

#include <boost/any.hpp>

#include <memory>
#include <vector>

namespace qarn::mavo {
class ParameterSet;
}

namespace qarn::zvx::detail {

/// Turns the value of a 3D key into the value of one of its targets.
using ValueTransformation = boost::any (*)(boost::any const&);

/// One child key that a 3D key sets, with the transformation of its value (none: unchanged).
struct ThreeDTarget {
  char const* key;
  ValueTransformation transformation = nullptr;
};

/// One key of the 3D workflow's own: its default, whether it is required, its constraint (none
/// allowed), its description and the child keys it sets, in declaration order.
struct ThreeDKey {
  char const* key;
  boost::any defaultValue;
  bool required;
  std::shared_ptr<qarn::mavo::IConstraint const> constraint;
  char const* description;
  std::vector<ThreeDTarget> targets;
};

/// The 3D workflow's own keys in declaration order; keys are relative to the workflow's tree.
std::vector<ThreeDKey> const& threeDKeys();

/// A child key set to a fixed value and hidden, right after the mappings of the key `after`.
struct ThreeDFixedKey {
  char const* after;
  char const* key;
  boost::any value;
};

std::vector<ThreeDFixedKey> const& fixedThreeDKeys();

/// "MSMSDeisotoping.proteomics" from "substanceClass" (text): true for "peptides", "glycans" and
/// "oligonucleotides", false for any other text.
boost::any proteomicsOfSubstanceClass(boost::any const& substanceClass);

/// "MSMSDeisotoping.chargeMax" from "chargeMax" (int c): c - 1 when c > 1, else c.
boost::any msmsChargeMaxOf(boost::any const& chargeMax);

/// Declares the 3D keys on `definition` (the workflow's set, holding its children's parameters
/// already), maps each onto its targets, sets and hides the fixed child keys, then lets every
/// optional key pass its default on to its targets.
void addThreeDParameterDefinition(qarn::mavo::ParameterSet& definition);

}  // namespace qarn::zvx::detail
