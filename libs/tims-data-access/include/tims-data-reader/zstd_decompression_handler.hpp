#pragma once

struct ZSTD_DCtx_s;

namespace qarn::io::tims::binary {

/// Owns one zstd decompression context for the life of its owner, so that every block the owner
/// reads reuses it.
class ZStdDeompressionHandler {
 public:
  /// Throws std::bad_alloc when zstd cannot create a context.
  ZStdDeompressionHandler();
  ~ZStdDeompressionHandler();
  ZStdDeompressionHandler(const ZStdDeompressionHandler&) = delete;
  ZStdDeompressionHandler& operator=(const ZStdDeompressionHandler&) = delete;

  ZSTD_DCtx_s* get() const { return context_; }

 private:
  ZSTD_DCtx_s* context_;
};

}  // namespace qarn::io::tims::binary
