/*
 * Reads and writes strings in two tagged forms. The current form stores a count that includes a
 * terminating zero byte; the legacy form stores a 32-bit count and no terminator. The reader picks
 * the form from the leading magic number.
 */
#include <qarn/binaryio/string_io.hpp>

#include <qarn/binaryio/binary_failure.hpp>
#include <qarn/binaryio/container_count.hpp>
#include <qarn/binaryio/primitives.hpp>
#include <qarn/binaryio/tagged_magic.hpp>

#include <boost/throw_exception.hpp>

#include <algorithm>
#include <stdexcept>

namespace qarn::binaryio {

namespace {

/// Reads `count` characters, checked against the bytes left; piecewise on streams of unknown size.
void readCharacters(IBinaryBase& in, std::string& out, std::uint64_t count, std::uint64_t bytesNeeded) {
  const bool sizeKnown = details::checkCount(in, bytesNeeded, 1, out.max_size(), "String");
  // With an unknown size the string grows by at most 1 MiB per read, so a false count is not
  // allocated up front: 2500000 characters take reads of 1048576, 1048576 and 402848.
  const std::uint64_t chunk = sizeKnown ? count : (1u << 20);
  std::uint64_t done = 0;
  while (done < count) {
    const std::uint64_t n = std::min(chunk, count - done);
    out.resize(static_cast<std::size_t>(done + n));
    in.doRead(reinterpret_cast<BinaryBase::byte_type*>(out.data() + done), n);
    done += n;
  }
}

}  // namespace

IBinaryBase& operator>>(IBinaryBase& in, std::string& text) {
  MagicNumber found;
  found.readFrom(in);
  std::string read;
  if (found.isEqualTo(magic::stringID())) {
    const std::uint64_t length = details::readCount(in);
    // Letting 0 through would make length - 1 below wrap to a huge count.
    if (length == 0) BOOST_THROW_EXCEPTION(std::length_error("String length of 0 lacks the terminating zero byte"));
    readCharacters(in, read, length - 1, length);
    // Consumes the terminator, so the next read starts right after the string.
    BinaryBase::byte_type terminator = 0;
    in.doRead(&terminator, 1);
  } else if (found.isEqualTo(magic::legacy::stringID())) {
    if (in.hasStateFlags(BinaryBase::contSize64Flag))
      BOOST_THROW_EXCEPTION(BinaryFailure("Incompatible container size alignment"));
    std::uint32_t length = 0;
    in >> length;
    readCharacters(in, read, length, length);
  } else {
    magic::stringID().assertMagicIs(found.value());
  }
  // The caller's string changes only here, so an exception further up leaves it as it was.
  text.swap(read);
  return in;
}

OBinaryBase& operator<<(OBinaryBase& out, const std::string& text) {
  out << magic::stringID();
  // The count covers the terminator: "abc" is stored with 4.
  details::writeCount(out, static_cast<std::uint64_t>(text.size()) + 1);
  out.doWrite(reinterpret_cast<const BinaryBase::byte_type*>(text.data()), text.size());
  const BinaryBase::byte_type zero = 0;
  out.doWrite(&zero, 1);
  return out;
}

void writeLegacyString(OBinaryBase& out, const std::string& text) {
  if (text.size() > 0xFFFFFFFFu) BOOST_THROW_EXCEPTION(std::length_error("String too long for the legacy form"));
  out << magic::legacy::stringID() << static_cast<std::uint32_t>(text.size());
  out.doWrite(reinterpret_cast<const BinaryBase::byte_type*>(text.data()), text.size());
}

}  // namespace qarn::binaryio
