#include <qarn/binaryio/tagged_magic.hpp>

namespace qarn::binaryio::magic {

namespace {

/// The tagged-form magic numbers, built together on first use so that the names of both
/// registered numbers are known to every mismatch message from then on.
struct TaggedIds {
  MagicNumber array{0xBFA00001u, "CArray"};
  MagicNumber string{"CString-ASCII"};
  MagicNumber legacyString{"std_string_ascii", MagicNumber::NoMapEntryTag{}};
};

const TaggedIds& ids() {
  static const TaggedIds instance;
  return instance;
}

}  // namespace

const MagicNumber& arrayID() { return ids().array; }
const MagicNumber& stringID() { return ids().string; }
const MagicNumber& legacy::stringID() { return ids().legacyString; }

}  // namespace qarn::binaryio::magic
