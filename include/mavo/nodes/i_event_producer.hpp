#pragma once

#include <mavo/nodes/event_policy.hpp>

#include <set>
#include <string>

namespace qarn::mavo {

/// Lists, checks and answers the policies of the events a node or a workflow can send up.
class IEventProducer {
public:
  virtual std::set<std::string> getEventList() const = 0;
  virtual bool eventExists(std::string const& path) const = 0;
  virtual EventPolicy getEventPolicy(std::string const& path) const = 0;

protected:
  IEventProducer() = default;
  IEventProducer(IEventProducer const&) = default;
  IEventProducer& operator=(IEventProducer const&) = default;
  ~IEventProducer() = default;
};

}  // namespace qarn::mavo
