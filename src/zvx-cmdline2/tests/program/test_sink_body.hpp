#pragma once

#include <mavo/datatypes/i_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <parameters/i_parameterset.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>
#include <vector>

namespace zvx_test {

/// Takes the items one at a time. On the item numbered "raiseOn" it raises the events named in
/// "raise", in order: "Noted", "Skipped" and "Fatal" are its declared events (every one but the
/// last is reported through the callback, the last is thrown); "exception" throws a plain error
/// and "database" a database error, each of which ends the run; "wait" writes "waiting for a
/// stop" to standard output and waits until the run is cancelled (at most a minute).
class TestSinkBody {
public:
  using input_typelist = boost::mpl::vector<int>;

  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  static void getEventList(std::set<std::string>& events);
  void setParameters(qarn::mavo::IParameterSet const& parameters);
  void consume(int const& value, qarn::mavo::IMetaData const& item);

  qarn::mavo::IAlgorithmCallback* callback = nullptr;

private:
  void waitForCancellation() const;

  int maxCharge_ = 0;
  int raiseOn_ = -1;
  std::vector<std::string> raise_;
};

}  // namespace zvx_test
