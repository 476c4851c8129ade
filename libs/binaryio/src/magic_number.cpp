/*
 * Turns names into 32-bit magic numbers, keeps a process-wide table from number to name, and
 * checks numbers read from a stream against expected ones. The constructors here that take
 * NoMapEntryTag bypass the table; the others end in registerName. Names only make mismatch errors
 * readable, as the comparison uses the number alone.
 */
#include <qarn/binaryio/magic_number.hpp>

#include <qarn/binaryio/binary_failure.hpp>
#include <qarn/binaryio/primitives.hpp>

#include <boost/format.hpp>
#include <boost/throw_exception.hpp>

#include <map>
#include <mutex>

namespace qarn::binaryio {

namespace {

const char* const diff_magic_num_fmt = "Found %|1$x|x (%2%) but expected %|3$x|x (%4%)";

/// Number-to-name registry. Deliberately never destroyed, so that registrations and lookups
/// stay valid during static destruction at process exit.
struct Registry {
  std::mutex mutex;
  std::map<std::uint32_t, std::string> names;
};

// The local static is created on first use, so magic numbers built during static initialization
// find the table ready.
Registry& registry() {
  static Registry* const instance = new Registry();
  return *instance;
}

}  // namespace

// Each byte is XORed into a 16-bit state that is then rotated left by one; the state ends up in
// bits 4 to 19 and the length is XORed in last. For "A", 0x41 rotates to 0x82, which gives
// 0xBFA00820, and length 1 makes it 0xBFA00821. Streams store these numbers, so a changed step
// would make existing data fail its magic check.
std::uint32_t MagicNumber::hashName(const char* name) {
  constexpr std::uint32_t base = 0xBFA00000u;
  if (!name || !*name) return base;
  std::uint16_t f = 0;
  std::uint32_t length = 0;
  for (const char* p = name; *p; ++p, ++length) {
    // The cast makes bytes above 127 hash alike whether char is signed or not.
    const std::uint16_t x = static_cast<std::uint16_t>(f ^ static_cast<unsigned char>(*p));
    f = static_cast<std::uint16_t>((x << 1) | (x >> 15));
  }
  return ((static_cast<std::uint32_t>(f) << 4) | base) ^ length;
}

void MagicNumber::registerName(std::uint32_t number, const char* name) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Registering a number again replaces its earlier name.
  r.names[number] = name;
}

std::string MagicNumber::findNameForNum(std::uint32_t number) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.names.find(number);
  return it == r.names.end() ? std::string("<unknown number>") : it->second;
}

MagicNumber::MagicNumber(std::uint32_t number, NoMapEntryTag) : value_(number) {}
MagicNumber::MagicNumber(const char* name, NoMapEntryTag) : value_(hashName(name)) {}
MagicNumber::MagicNumber(const std::string& name, NoMapEntryTag) : value_(hashName(name.c_str())) {}

MagicNumber::MagicNumber(const char* name) : MagicNumber(hashName(name), name) {}
MagicNumber::MagicNumber(const std::string& name) : MagicNumber(hashName(name.c_str()), name.c_str()) {}

MagicNumber::MagicNumber(std::uint32_t number, const char* name) : value_(number) {
  if (!name) BOOST_THROW_EXCEPTION(std::invalid_argument("MagicNumber: null name given to a registering constructor"));
  registerName(number, name);
}

MagicNumber::MagicNumber(std::uint32_t number, const std::string& name) : MagicNumber(number, name.c_str()) {}

void MagicNumber::assertMagicIs(std::uint32_t found) const {
  if (found == value_) return;
  const std::string text =
      (boost::format(diff_magic_num_fmt) % found % findNameForNum(found) % value_ % findNameForNum(value_)).str();
  BOOST_THROW_EXCEPTION(BinaryFailure(text, make_error_code(errc::unexpected_magic_number)));
}

void MagicNumber::readFrom(IBinaryBase& in) {
  std::uint32_t found = 0;
  in >> found;
  // A value of 0 accepts and adopts whatever number is read; any other value must match it.
  if (value_ == 0)
    value_ = found;
  else
    assertMagicIs(found);
}

OBinaryBase& operator<<(OBinaryBase& out, const MagicNumber& magic) { return out << magic.value(); }

IBinaryBase& operator>>(IBinaryBase& in, expected_type<MagicNumber> expected) {
  std::uint32_t found = 0;
  in >> found;
  expected.expected.assertMagicIs(found);
  return in;
}

}  // namespace qarn::binaryio
