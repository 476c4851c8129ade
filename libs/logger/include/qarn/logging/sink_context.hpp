#pragma once

#include <qarn/logging/sink_info.hpp>

#include <boost/property_tree/ptree.hpp>

#include <string>

namespace qarn::logging::impl {

/// The configuration tree as the XML reader builds it (attributes under "<xmlattr>").
using log_conf = boost::property_tree::ptree;

/// What a sink factory receives while a configuration document is read: the sink's own
/// element and the lookup of the other sinks of the same document by name.
/// Valid only during the sink's construction.
class SinkContext {
public:
  explicit SinkContext(log_conf const& element) : element_(element) {}
  virtual ~SinkContext() = default;

  log_conf const& element() const { return element_; }

  /// The sink of another definition of the same document, created on first request.
  virtual SinkInfo get_sink_info(std::string const& name) const = 0;

private:
  log_conf const& element_;
};

}  // namespace qarn::logging::impl
