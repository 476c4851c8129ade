#pragma once

#include <qdx2sql/i_compressor.hpp>

#include <boost/uuid/uuid.hpp>

namespace qarn::compression {

/// A new codec object for the codec id: VLC, VLI2 or ZLib. Any other id throws
/// std::runtime_error "unknown compressor id: " followed by the id's canonical text.
ICompressorPtr createCompressor(const boost::uuids::uuid& id);

}  // namespace qarn::compression
