/*
 * Bounds a requested zlib buffer size: a small request is raised to MinBufferSize, while one above
 * MaxZlibBufferSize throws positive_overflow instead of being cut down.
 */
#include <qarn/binaryio/compress_binary_traits.hpp>

#include <boost/numeric/conversion/bounds.hpp>
#include <boost/numeric/conversion/converter_policies.hpp>
#include <boost/throw_exception.hpp>

namespace qarn::binaryio {

std::size_t CompressBinaryTraits::checkedBufferSize(std::size_t requested) {
  if (requested > MaxZlibBufferSize) BOOST_THROW_EXCEPTION(boost::numeric::positive_overflow());
  return requested < MinBufferSize ? MinBufferSize : requested;
}

}  // namespace qarn::binaryio
