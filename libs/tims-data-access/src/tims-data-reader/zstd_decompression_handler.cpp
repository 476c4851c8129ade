/*
 * Owns one zstd decompression context for the handler's lifetime; construction throws if the
 * context cannot be created.
 */
#include <tims-data-reader/zstd_decompression_handler.hpp>

#include <zstd.h>

#include <new>

namespace qarn::io::tims::binary {

ZStdDeompressionHandler::ZStdDeompressionHandler() : context_(ZSTD_createDCtx()) {
  if (context_ == nullptr) throw std::bad_alloc();
}

ZStdDeompressionHandler::~ZStdDeompressionHandler() {
  ZSTD_freeDCtx(context_);
}

}  // namespace qarn::io::tims::binary
