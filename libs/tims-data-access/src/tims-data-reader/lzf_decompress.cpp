/*
 * Wraps liblzf's block decompression: a corrupt stream becomes an exception, while an output that
 * is missing or too small yields 0 for the caller to handle.
 */
#include <tims-data-reader/lzf_decompress.hpp>

#include <qarn/diag/throw.hpp>

#include <liblzf/lzf.h>

#include <cerrno>
#include <cstdint>

namespace qarn::io::uimf {

std::size_t decompressLzf(const void* input, std::size_t inputLength, void* output, std::size_t outputCapacity) {
  if (inputLength == 0) QARN_THROW(std::invalid_argument("Must provide non-empty input stream."));
  if (outputCapacity == 0 || output == nullptr) return 0;
  // Both lengths are narrowed to unsigned int below; this bound keeps the casts from cutting off
  // high bits.
  constexpr std::size_t kLimit = 4'294'967'294u;
  if (inputLength > kLimit || outputCapacity > kLimit) {
    QARN_THROW(std::invalid_argument("Input or output length exceeds maximum value of unsigned."));
  }
  // Library calls do not reset errno on success, so an EINVAL left by earlier code would make a
  // too small output look like a corrupt stream.
  errno = 0;
  const unsigned int produced = lzf_decompress(input, static_cast<unsigned int>(inputLength), output,
                                               static_cast<unsigned int>(outputCapacity));
  // liblzf reports a corrupt stream and a too small output both as 0, told apart by errno.
  if (produced == 0 && errno == EINVAL) QARN_THROW(InvalidInputStream());
  return produced;
}

}  // namespace qarn::io::uimf
