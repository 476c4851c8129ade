/*
 * Reads and writes element counts and tests them against the stream before a caller allocates
 * storage. The stream's contSize64Flag selects a 64-bit or a 32-bit count, so reader and writer
 * need the same setting for the bytes to match. checkCount relies on bytesLeft, which has an
 * answer only for inputs with random access.
 */
#include <qarn/binaryio/container_count.hpp>

#include <qarn/binaryio/binary_failure.hpp>
#include <qarn/binaryio/iran_access_binary.hpp>
#include <qarn/binaryio/primitives.hpp>

#include <boost/format.hpp>
#include <boost/throw_exception.hpp>

#include <stdexcept>

namespace qarn::binaryio::details {

std::uint64_t readCount(IBinaryBase& in) {
  if (in.hasStateFlags(BinaryBase::contSize64Flag)) {
    std::uint64_t count = 0;
    in >> count;
    return count;
  }
  std::uint32_t count = 0;
  in >> count;
  return count;
}

void writeCount(OBinaryBase& out, std::uint64_t count) {
  if (out.hasStateFlags(BinaryBase::contSize64Flag)) {
    out << count;
    return;
  }
  if (count > 0xFFFFFFFFu) BOOST_THROW_EXCEPTION(std::length_error("Element count does not fit a 32-bit count"));
  out << static_cast<std::uint32_t>(count);
}

std::optional<std::uint64_t> bytesLeft(const IBinaryBase& in) {
  const auto* ranAccess = dynamic_cast<const IRanAccessBinary*>(&in);
  // No value means that the size is unknown, which differs from 0 for an input with nothing left.
  if (!ranAccess) return std::nullopt;
  const pos_type range = ranAccess->getReadRange();
  const pos_type pos = ranAccess->getReadPos();
  return pos < range ? static_cast<std::uint64_t>(range - pos) : 0u;
}

bool checkCount(const IBinaryBase& in, std::uint64_t count, std::uint64_t minBytesPerElement, std::uint64_t maxElements,
                const char* what) {
  if (count > maxElements) BOOST_THROW_EXCEPTION(std::length_error(std::string(what) + " count exceeds the largest possible size"));
  const std::optional<std::uint64_t> left = bytesLeft(in);
  if (!left) return false;
  // Dividing avoids the overflow that count * minBytesPerElement could cause. With 10 bytes left
  // and 4 per element, 2 elements pass and 3 throw.
  if (minBytesPerElement != 0 && count > *left / minBytesPerElement) {
    const std::string text = (boost::format("%1% of %2% elements of %3% bytes exceeds the %4% bytes left in the stream") %
                              what % count % minBytesPerElement % *left)
                                 .str();
    BOOST_THROW_EXCEPTION(BinaryFailure(text, make_error_code(errc::position_out_of_bounds)));
  }
  return true;
}

}  // namespace qarn::binaryio::details
