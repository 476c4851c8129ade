#pragma once

#include <qarn/binaryio/ibinary_base.hpp>

namespace qarn::binaryio {

/// Input role with a read position and a range (the total bytes of the input).
class IRanAccessBinary : public IBinaryBase {
public:
  virtual pos_type doGetReadPos() const = 0;
  virtual void doSetReadPos(origin_type from, pos_type offset) = 0;
  virtual pos_type doGetReadRange() const = 0;

  pos_type getReadPos() const { return doGetReadPos(); }
  void setReadPos(origin_type from, pos_type offset) { doSetReadPos(from, offset); }
  pos_type getReadRange() const { return doGetReadRange(); }

protected:
  IRanAccessBinary() = default;
  IRanAccessBinary(const IRanAccessBinary&) = default;
  IRanAccessBinary& operator=(const IRanAccessBinary&) = default;
};

}  // namespace qarn::binaryio
