/*
 * Validates parameters that hold lists of reference m/z values or retention times, requiring a
 * minimum length and no entry at or below zero in each inner list. Both constraints share the same
 * list test, but the m/z one first removes duplicates. In both, check accepts an empty outer list,
 * while strict_check rejects it and otherwise delegates to check.
 */
#include <lcms-calibration/reference_list_constraints.hpp>

#include <qarn/sys/type_info.hpp>

#include <algorithm>
#include <cstdio>
#include <typeinfo>

namespace qarn::algorithm {

namespace {

/// `values` names what is counted: the m/z lists count distinct values, the retention-time lists
/// every entry.
std::string describe(std::type_info const& type, std::uint64_t minimalLength, char const* values) {
  // A 64-bit count has at most 20 digits, so the buffer also has room for the terminator.
  char count[32];
  std::snprintf(count, sizeof count, "%lu", static_cast<unsigned long>(minimalLength));
  return "be a " + qarn::sys::niceName(type) + " with at least one list of at least " + count + " " + values;
}

/// Each inner list has at least `minimalLength` entries and none is <= 0 (NaN passes).
template <class Lists>
bool listsAcceptable(Lists const& lists, std::uint64_t minimalLength) {
  // One failing list rejects the whole value; an empty inner list passes only when minimalLength
  // is 0.
  for (auto const& list : lists) {
    if (list.size() < minimalLength) return false;
    if (std::any_of(list.begin(), list.end(), [](auto v) { return v <= 0; })) return false;
  }
  return true;
}

}  // namespace

template <class T>
RefMZConstraint<T>::RefMZConstraint(std::uint64_t minimalLength) : minimalLength_(minimalLength) {
  description_ += describe(typeid(T), minimalLength, "distinct positive values");
}

template <class T>
std::string RefMZConstraint<T>::description() const {
  return description_;
}

template <class T>
bool RefMZConstraint<T>::check(boost::any const& value) const {
  // Taken by value because the deduplication below modifies the lists. A boost::any holding
  // another type makes the cast throw instead of returning false.
  T lists = boost::any_cast<T const&>(value);
  if (lists.empty()) return true;
  for (auto& list : lists) {
    // std::unique drops just adjacent duplicates, hence the sort. With a minimum of 3, the list
    // 622, 622, 922 shrinks to two values and is rejected.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return listsAcceptable(lists, minimalLength_);
}

template <class T>
bool RefMZConstraint<T>::strict_check(boost::any const& value) const {
  if (boost::any_cast<T const&>(value).empty()) return false;
  return check(value);
}

template <class T>
RefRtConstraint<T>::RefRtConstraint(std::uint64_t minimalLength) : minimalLength_(minimalLength) {
  description_ += describe(typeid(T), minimalLength, "positive values");
}

template <class T>
std::string RefRtConstraint<T>::description() const {
  return description_;
}

template <class T>
bool RefRtConstraint<T>::check(boost::any const& value) const {
  // A reference suffices, as nothing is modified: repeated times count, so 60, 60, 120 meets a
  // minimum of 3.
  T const& lists = boost::any_cast<T const&>(value);
  if (lists.empty()) return true;
  return listsAcceptable(lists, minimalLength_);
}

template <class T>
bool RefRtConstraint<T>::strict_check(boost::any const& value) const {
  if (boost::any_cast<T const&>(value).empty()) return false;
  return check(value);
}

// The member templates are defined in this source file, so other element types need their own
// instantiation here to link.
template class RefMZConstraint<std::vector<std::vector<double>>>;
template class RefRtConstraint<std::vector<std::vector<float>>>;

}  // namespace qarn::algorithm
