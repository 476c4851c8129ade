#include <qdx2sql/array_id.hpp>

#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/diag/throw.hpp>

namespace qarn::io {

ArrayId::ArrayId(std::uint64_t position, std::uint8_t type) : value_(0) {
  if (position > kPositionMask) QARN_THROW(Qdx2SqlFileFormatError("Offset >= (1<<56)."));
  value_ = position | (std::uint64_t{type} << kTypeShift);
}

}  // namespace qarn::io
