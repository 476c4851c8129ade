#pragma once

#include <qarn/logging/level.hpp>

#include <boost/shared_ptr.hpp>

namespace qarn::logging::impl {

class ISink;

/// One entry of a logger's sink list: the shared sink and the threshold of its definition.
/// The sink is empty only for a null sink, which never reaches a logger's list.
struct SinkInfo {
  boost::shared_ptr<ISink> sink;
  Level::type level = Level::TRACE;
};

}  // namespace qarn::logging::impl
