#pragma once

#include <boost/mpl/back_inserter.hpp>
#include <boost/mpl/copy.hpp>
#include <boost/mpl/size.hpp>

#include <cstddef>
#include <memory>
#include <tuple>
#include <utility>

namespace qarn::mavo::detail {

/// The type list of all types of L0, then all of L1, and so on (Boost.MPL sequences).
template <class... Ls>
struct ConcatTypelists;

template <class L>
struct ConcatTypelists<L> {
  using type = L;
};

template <class L0, class L1, class... Rest>
struct ConcatTypelists<L0, L1, Rest...> {
  using type = typename ConcatTypelists<typename boost::mpl::copy<L1, boost::mpl::back_inserter<L0>>::type, Rest...>::type;
};

template <class... Ls>
using ConcatTypelistsT = typename ConcatTypelists<Ls...>::type;

/// Start of the elements of list I within the concatenation of Ls.
template <std::size_t I, class... Ls>
constexpr std::size_t typelistOffset() {
  constexpr std::size_t sizes[] = {boost::mpl::size<Ls>::value..., 0};
  std::size_t offset = 0;
  for (std::size_t i = 0; i < I; ++i) offset += sizes[i];
  return offset;
}

/// The elements [Offset, Offset + Count) of a tuple, as a tuple (shared pointers are copied, never their objects).
template <std::size_t Offset, class Tuple, std::size_t... K>
auto subTuple(Tuple const& tuple, std::index_sequence<K...>) {
  return std::make_tuple(std::get<Offset + K>(tuple)...);
}

}  // namespace qarn::mavo::detail
