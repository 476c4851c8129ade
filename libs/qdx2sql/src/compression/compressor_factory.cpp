#include <qdx2sql/compressor_factory.hpp>

#include "compression/compress_variable_vli2_impl.hpp"
#include "compression/compress_vlc_impl.hpp"
#include "compression/compress_zlib_impl.hpp"

#include <qarn/diag/throw.hpp>

#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <array>
#include <stdexcept>

namespace qarn::compression {

namespace {

struct CodecIds {
  boost::uuids::uuid vlc;
  boost::uuids::uuid vli2;
  boost::uuids::uuid zlib;
};

/// The codec ids, parsed once from their texts.
const CodecIds& codecIds() {
  static const CodecIds ids = [] {
    std::array<std::string, 3> texts;
    CompressVLCImpl().GetGuid(texts[0]);
    CompressVariableVLI2Impl().GetGuid(texts[1]);
    CompressZLibImpl().GetGuid(texts[2]);
    const boost::uuids::string_generator parse;
    return CodecIds{parse(texts[0]), parse(texts[1]), parse(texts[2])};
  }();
  return ids;
}

}  // namespace

ICompressorPtr createCompressor(const boost::uuids::uuid& id) {
  const CodecIds& ids = codecIds();
  if (id == ids.vlc) return std::make_shared<CompressVLCImpl>();
  if (id == ids.vli2) return std::make_shared<CompressVariableVLI2Impl>();
  if (id == ids.zlib) return std::make_shared<CompressZLibImpl>();
  // The id comes from the acquisition: the error carries where it was raised like every format error.
  QARN_THROW(std::runtime_error("unknown compressor id: " + boost::uuids::to_string(id)));
}

}  // namespace qarn::compression
