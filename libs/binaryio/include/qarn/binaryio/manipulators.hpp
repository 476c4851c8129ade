/*
 * Switches a stream's format flags inside a chain of `>>` or `<<`. The operators never call the
 * tag function they are given; its parameter type alone picks the `applyTag` overload that sets or
 * clears one bit of the state word. No bytes are transferred, so reader and writer must each apply
 * matching tags at matching points.
 */
#pragma once

#include <qarn/binaryio/ibinary_base.hpp>
#include <qarn/binaryio/obinary_base.hpp>

#include <type_traits>

namespace qarn::binaryio {

namespace details {
// Distinct empty types give each tag function its own pointer type, which is what overload
// resolution tells apart.
struct ContSizeAlign32TagSignature {};
struct ContSizeAlign64TagSignature {};
struct TupleMagicTagSignature {};
struct NoTupleMagicTagSignature {};
struct OptionalMagicTagSignature {};
struct NoOptionalMagicTagSignature {};
}  // namespace details

/// Manipulator tags: `in >> contSizeAlign64` selects 64-bit element counts, `contSizeAlign32` 32-bit ones.
/// The tuple and optional tags switch flags that no format of this system uses.
inline void contSizeAlign32(details::ContSizeAlign32TagSignature&) {}
inline void contSizeAlign64(details::ContSizeAlign64TagSignature&) {}
inline void tupleMagic(details::TupleMagicTagSignature&) {}
inline void noTupleMagic(details::NoTupleMagicTagSignature&) {}
inline void optionalMagic(details::OptionalMagicTagSignature&) {}
inline void noOptionalMagic(details::NoOptionalMagicTagSignature&) {}

namespace details {
// Touches its own bit only: state 3 (default 1 plus flag 2) goes back to 1.
inline void applyTag(BinaryBase& s, void (*)(ContSizeAlign32TagSignature&)) { s.clearStateFlags(BinaryBase::contSize64Flag); }
inline void applyTag(BinaryBase& s, void (*)(ContSizeAlign64TagSignature&)) { s.setStateFlags(BinaryBase::contSize64Flag); }
inline void applyTag(BinaryBase& s, void (*)(TupleMagicTagSignature&)) { s.setStateFlags(BinaryBase::tupleMagicFlag); }
inline void applyTag(BinaryBase& s, void (*)(NoTupleMagicTagSignature&)) { s.clearStateFlags(BinaryBase::tupleMagicFlag); }
inline void applyTag(BinaryBase& s, void (*)(OptionalMagicTagSignature&)) { s.setStateFlags(BinaryBase::optionalMagicFlag); }
inline void applyTag(BinaryBase& s, void (*)(NoOptionalMagicTagSignature&)) { s.clearStateFlags(BinaryBase::optionalMagicFlag); }

// A closed list: a new tag needs its signature here as well as an `applyTag` overload.
template <class Sig>
concept TagSignature =
    std::is_same_v<Sig, ContSizeAlign32TagSignature> || std::is_same_v<Sig, ContSizeAlign64TagSignature> ||
    std::is_same_v<Sig, TupleMagicTagSignature> || std::is_same_v<Sig, NoTupleMagicTagSignature> ||
    std::is_same_v<Sig, OptionalMagicTagSignature> || std::is_same_v<Sig, NoOptionalMagicTagSignature>;
}  // namespace details

template <details::TagSignature Sig>
IBinaryBase& operator>>(IBinaryBase& in, void (*tag)(Sig&)) {
  details::applyTag(in, tag);
  return in;
}

// `BinaryBase` is a virtual base, so an object with both roles has one state word, and a tag
// written here also changes how it reads.
template <details::TagSignature Sig>
OBinaryBase& operator<<(OBinaryBase& out, void (*tag)(Sig&)) {
  details::applyTag(out, tag);
  return out;
}

}  // namespace qarn::binaryio
