/*
 * Compares, prints and streams major/minor pairs that may also be empty. Comparison and toString()
 * accept an empty version, whereas the numeric accessors throw through throwEmpty(). Writing uses
 * those accessors and so refuses an empty version too; the checked read builds on the plain one.
 */
#include <qarn/binaryio/version_number.hpp>

#include <qarn/binaryio/binary_failure.hpp>
#include <qarn/binaryio/primitives.hpp>

#include <boost/format.hpp>
#include <boost/throw_exception.hpp>

namespace qarn::binaryio {

namespace {
const char* const version_num_fmt = "%|1$d|.%|2$d|";
const char* const version_num_diff_msg_fmt = "Found V%|1$d|.%|2$d| but expecting V%|3$d|.%|4$d|";
}  // namespace

void VersionNumber::throwEmpty() {
  BOOST_THROW_EXCEPTION(BinaryFailure("Invalid empty version", make_error_code(errc::empty_version_number)));
}

bool VersionNumber::isEqualTo(const VersionNumber& other) const {
  if (empty_ || other.empty_) return empty_ && other.empty_;
  return major_ == other.major_ && minor_ == other.minor_;
}

// An empty version sorts before any non-empty one but not before another empty one, which keeps
// the order strict.
bool VersionNumber::isLessThan(const VersionNumber& other) const {
  if (other.empty_) return false;
  if (empty_) return true;
  return major_ != other.major_ ? major_ < other.major_ : minor_ < other.minor_;
}

std::uint32_t VersionNumber::toUInt32() const {
  if (empty_) throwEmpty();
  // The major number takes the upper 16 bits: 1.2 becomes 65536 + 2 = 65538.
  return (static_cast<std::uint32_t>(major_) << 16) | minor_;
}

VersionNumber::uint_type VersionNumber::getMajorNumber() const {
  if (empty_) throwEmpty();
  return major_;
}

VersionNumber::uint_type VersionNumber::getMinorNumber() const {
  if (empty_) throwEmpty();
  return minor_;
}

std::string VersionNumber::toString() const {
  if (empty_) return std::string();
  return (boost::format(version_num_fmt) % major_ % minor_).str();
}

IBinaryBase& operator>>(IBinaryBase& in, VersionNumber& version) {
  VersionNumber::uint_type major = 0;
  VersionNumber::uint_type minor = 0;
  in >> major >> minor;
  version = VersionNumber(major, minor);
  return in;
}

OBinaryBase& operator<<(OBinaryBase& out, const VersionNumber& version) {
  // The major getter runs before the first write, so an empty version throws without leaving half
  // a version in the output.
  return out << version.getMajorNumber() << version.getMinorNumber();
}

IBinaryBase& operator>>(IBinaryBase& in, expected_type<VersionNumber> expected) {
  const VersionNumber& want = expected.expected;
  // Tested before reading, so a failure here leaves the read position untouched.
  if (want.isEmpty()) VersionNumber::throwEmpty();
  VersionNumber found;
  in >> found;
  // Both numbers are already consumed here, so after a mismatch the stream stands behind the
  // version.
  if (!found.isEqualTo(want)) {
    const std::string text = (boost::format(version_num_diff_msg_fmt) % found.getMajorNumber() % found.getMinorNumber() %
                              want.getMajorNumber() % want.getMinorNumber())
                                 .str();
    BOOST_THROW_EXCEPTION(BinaryFailure(text, make_error_code(errc::unexpected_version_number)));
  }
  return in;
}

}  // namespace qarn::binaryio
