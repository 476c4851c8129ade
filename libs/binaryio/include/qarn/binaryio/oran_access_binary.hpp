#pragma once

#include <qarn/binaryio/obinary_base.hpp>

namespace qarn::binaryio {

/// Output role with a write position and a range (the total bytes of the output).
class ORanAccessBinary : public OBinaryBase {
public:
  virtual pos_type doGetWritePos() const = 0;
  virtual void doSetWritePos(origin_type from, pos_type offset) = 0;
  virtual pos_type doGetWriteRange() const = 0;

  pos_type getWritePos() const { return doGetWritePos(); }
  void setWritePos(origin_type from, pos_type offset) { doSetWritePos(from, offset); }
  pos_type getWriteRange() const { return doGetWriteRange(); }

protected:
  ORanAccessBinary() = default;
  ORanAccessBinary(const ORanAccessBinary&) = default;
  ORanAccessBinary& operator=(const ORanAccessBinary&) = default;
};

}  // namespace qarn::binaryio
