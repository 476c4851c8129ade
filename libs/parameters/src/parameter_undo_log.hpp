#pragma once

#include <parameters/parameter.hpp>

#include <boost/any.hpp>

#include <vector>

namespace qarn::mavo {

/// The state of one parameter before an update changed it.
struct ParameterUndoLogEntry {
  Parameter* parameter;
  boost::any value;
  bool set;
};

/// Remembers the state of every parameter an update is about to change, so that a failed update
/// can put the tree back as it was.
class ParameterUndoLog {
public:
  using Entry = ParameterUndoLogEntry;

  void remember(Parameter& p) { entries.push_back(Entry{&p, p.getValue(), p.isSet()}); }
  std::vector<Entry>& getEntries() { return entries; }

private:
  std::vector<Entry> entries;
};

}  // namespace qarn::mavo
