#pragma once

#include <cstddef>
#include <type_traits>

namespace qarn::algorithm {

/// Names one column: the tag type (a compile-time key) and the value type of its cells.
template <class Tag, class T>
struct Attribute {
  using tag = Tag;
  using value_type = T;
};

/// Ordered list of attributes; the order is the column order everywhere.
template <class... A>
struct AttributeList {
  static constexpr std::size_t size = sizeof...(A);
};

namespace attribute_detail {

template <class Tag, class... A>
constexpr std::size_t indexOfTag() {
  constexpr bool matches[] = {std::is_same_v<Tag, typename A::tag>..., false};
  for (std::size_t i = 0; i < sizeof...(A); ++i)
    if (matches[i]) return i;
  return sizeof...(A);
}

template <class... A>
constexpr bool tagsUnique() {
  constexpr std::size_t idx[] = {indexOfTag<typename A::tag, A...>()..., 0};
  // Each attribute must find itself first: a repeated tag finds an earlier position.
  for (std::size_t i = 0; i < sizeof...(A); ++i)
    if (idx[i] != i) return false;
  return true;
}

template <class List, class Tag>
struct IndexOf;
template <class... A, class Tag>
struct IndexOf<AttributeList<A...>, Tag> {
  static constexpr std::size_t value = indexOfTag<Tag, A...>();
  static constexpr bool found = value < sizeof...(A);
};

template <std::size_t I, class List>
struct At;
template <std::size_t I, class Head, class... Tail>
struct At<I, AttributeList<Head, Tail...>> : At<I - 1, AttributeList<Tail...>> {};
template <class Head, class... Tail>
struct At<0, AttributeList<Head, Tail...>> {
  using type = Head;
};

}  // namespace attribute_detail

/// True when `Tag` names a column of `List`.
template <class List, class Tag>
inline constexpr bool hasTag = attribute_detail::IndexOf<List, Tag>::found;

/// Position of `Tag` in `List`.
template <class List, class Tag>
inline constexpr std::size_t tagIndex = attribute_detail::IndexOf<List, Tag>::value;

/// The value type that `List` gives `Tag`.
template <class List, class Tag>
struct AttributeInfo {
  static_assert(hasTag<List, Tag>, "tag is not an attribute of this list");
  using attribute = typename attribute_detail::At<tagIndex<List, Tag>, List>::type;
  using value_type = typename attribute::value_type;
};

/// A new list with `Attr` in front of the attributes of `List`.
template <class List, class Attr>
struct PushFront;
template <class... A, class Attr>
struct PushFront<AttributeList<A...>, Attr> {
  using type = AttributeList<Attr, A...>;
};

/// Concatenation of two lists.
template <class L1, class L2>
struct Concat;
template <class... A, class... B>
struct Concat<AttributeList<A...>, AttributeList<B...>> {
  using type = AttributeList<A..., B...>;
};

/// `List` without the attribute of `Tag`.
template <class List, class Tag>
struct RemoveTag;
template <class Tag>
struct RemoveTag<AttributeList<>, Tag> {
  using type = AttributeList<>;
};
template <class Head, class... Tail, class Tag>
struct RemoveTag<AttributeList<Head, Tail...>, Tag> {
  using rest = typename RemoveTag<AttributeList<Tail...>, Tag>::type;
  using type = std::conditional_t<std::is_same_v<typename Head::tag, Tag>, rest, typename PushFront<rest, Head>::type>;
};

/// Calls `f(std::type_identity<A>{})` for every attribute, in list order.
template <class... A, class F>
constexpr void forEachAttribute(AttributeList<A...>, F&& f) {
  (f(std::type_identity<A>{}), ...);
}

}  // namespace qarn::algorithm
