#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <typeinfo>

namespace qarn::calibration {

namespace remembered_cast_detail {

/// One remembered outcome: for a most-derived type and the offset of the source subobject in it,
/// whether the cast succeeds and the offset of the result in the complete object.
struct Outcome {
  std::type_info const* type = nullptr;
  std::ptrdiff_t source = 0;
  std::ptrdiff_t result = 0;
  bool found = false;
};

/// Outcomes kept per cast (per thread); casts of further types are not remembered.
inline constexpr std::size_t kOutcomes = 8;

}  // namespace remembered_cast_detail

/// dynamic_cast<ToPointer>(pointer), with its outcome remembered per thread for the most-derived type of
/// the object and the subobject `pointer` designates: the outcome of a dynamic_cast depends on
/// nothing else, so later casts of objects of the same type take the remembered offset instead
/// of searching the class hierarchy again. The calibration types derive through virtual bases,
/// where that search (a failing one above all) costs as much as the arithmetic of a whole
/// spectrum; a stored calibration is checked and rebuilt through dozens of such casts.
template <class ToPointer, class From>
ToPointer rememberedCast(From* pointer) {
  static_assert(std::is_pointer_v<ToPointer>, "rememberedCast casts pointers, as dynamic_cast<T*>");
  static_assert(std::is_polymorphic_v<From>, "rememberedCast needs a polymorphic source type");
  using To = std::remove_pointer_t<ToPointer>;
  static_assert(std::is_const_v<To> || !std::is_const_v<From>, "rememberedCast must not cast away const");
  using remembered_cast_detail::kOutcomes;
  using remembered_cast_detail::Outcome;
  if (pointer == nullptr) return nullptr;
  // Both come from the object's virtual table: no search.
  std::type_info const* const type = &typeid(*pointer);
  char const* const complete = static_cast<char const*>(dynamic_cast<void const*>(pointer));
  std::ptrdiff_t const source = reinterpret_cast<char const*>(pointer) - complete;
  thread_local Outcome outcomes[kOutcomes];
  thread_local std::size_t used = 0;
  for (std::size_t i = 0; i < used; ++i) {
    Outcome const& o = outcomes[i];
    if (o.type != type || o.source != source) continue;
    if (!o.found) return nullptr;
    return std::launder(reinterpret_cast<To*>(const_cast<char*>(complete) + o.result));
  }
  To* const result = dynamic_cast<To*>(pointer);
  if (used < kOutcomes) {
    outcomes[used++] = Outcome{type, source,
                               result != nullptr ? reinterpret_cast<char const*>(result) - complete : 0,
                               result != nullptr};
  }
  return result;
}

/// rememberedCast on the object a shared pointer holds; the result shares its ownership (as
/// boost::dynamic_pointer_cast).
template <class To, class From, template <class> class Ptr>
Ptr<To> rememberedPointerCast(Ptr<From> const& pointer) {
  To* const result = rememberedCast<To*>(pointer.get());
  if (result == nullptr) return Ptr<To>();
  return Ptr<To>(pointer, result);
}

}  // namespace qarn::calibration
