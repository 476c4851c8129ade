#pragma once

#include <stdexcept>
#include <string>

namespace qarn::mavo {

/// Thrown (or reported through the algorithm callback) by a node body to raise a named, declared event.
class ProcessingEvent : public std::runtime_error {
public:
  ProcessingEvent(std::string const& name, std::string const& info);
  ~ProcessingEvent() override;

  std::string const& getName() const { return name_; }
  std::string const& getInfo() const { return info_; }

private:
  std::string name_;
  std::string info_;
};

}  // namespace qarn::mavo
