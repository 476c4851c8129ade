#pragma once

#include <parameters/constraint.hpp>

#include <boost/any.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qarn::algorithm {

/// Constraint of a list of reference m/z lists: every inner list holds at least `minimalLength`
/// distinct values, all positive (a NaN does not fail the sign test). An empty outer list passes
/// `check` (a run without lists is found later by the algorithm) and fails `strict_check`.
/// Used over std::vector<std::vector<double>>.
template <class T>
class RefMZConstraint : public qarn::mavo::IConstraint {
public:
  explicit RefMZConstraint(std::uint64_t minimalLength);
  std::string description() const override;
  bool check(boost::any const& value) const override;
  ~RefMZConstraint() override = default;
  /// Like check, but an empty outer list is refused.
  virtual bool strict_check(boost::any const& value) const;

private:
  std::string description_;
  std::uint64_t minimalLength_;
};

/// Constraint of a list of retention-time boundary lists: like RefMZConstraint, but every entry
/// counts towards the length (lists are neither sorted nor freed of repeats). Used over
/// std::vector<std::vector<float>>.
template <class T>
class RefRtConstraint : public qarn::mavo::IConstraint {
public:
  explicit RefRtConstraint(std::uint64_t minimalLength);
  std::string description() const override;
  bool check(boost::any const& value) const override;
  ~RefRtConstraint() override = default;
  /// Like check, but an empty outer list is refused.
  virtual bool strict_check(boost::any const& value) const;

private:
  std::string description_;
  std::uint64_t minimalLength_;
};

extern template class RefMZConstraint<std::vector<std::vector<double>>>;
extern template class RefRtConstraint<std::vector<std::vector<float>>>;

}  // namespace qarn::algorithm
