#pragma once

#include <qarn/logging/sink.hpp>
#include <qarn/logging/sink_context.hpp>

#include <boost/make_shared.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::logging::test {

/// Keeps every event it receives; can be told to throw on chosen calls.
class RecordingSink : public impl::ISink {
public:
  void write(impl::Event const& event) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++calls_;
    if (throwOnCall_ != 0 && calls_ == throwOnCall_) throw std::runtime_error("recording sink failure");
    events_.push_back(event);
  }
  void throwOnCall(int n) { throwOnCall_ = n; }
  std::vector<impl::Event> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (auto const& e : events()) out.push_back(e.text);
    return out;
  }

private:
  mutable std::mutex mutex_;
  std::vector<impl::Event> events_;
  int calls_ = 0;
  int throwOnCall_ = 0;
};

/// Parses an XML text into a configuration tree.
inline impl::log_conf parseXml(std::string const& xml) {
  std::istringstream in(xml);
  impl::log_conf tree;
  boost::property_tree::read_xml(in, tree);
  return tree;
}

/// A sink context over fixed named sinks, for sinks that reference others.
class FixedSinkContext : public impl::SinkContext {
public:
  FixedSinkContext(impl::log_conf const& element, std::map<std::string, impl::SinkInfo> sinks)
      : SinkContext(element), sinks_(std::move(sinks)) {}
  impl::SinkInfo get_sink_info(std::string const& name) const override {
    auto it = sinks_.find(name);
    if (it == sinks_.end()) throw std::runtime_error("Unknown <sink> reference '" + name + "'");
    return it->second;
  }

private:
  std::map<std::string, impl::SinkInfo> sinks_;
};

}  // namespace qarn::logging::test
