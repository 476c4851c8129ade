#pragma once

#include <mavo/datatypes/i_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <parameters/i_parameterset.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace zvx_test {

/// Produces the numbers 0 .. count-1 when enabled. Declares one parameter of most value types
/// that the command line supports.
class TestSourceBody {
public:
  using output_typelist = boost::mpl::vector<int>;

  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  static void getEventList(std::set<std::string>& events);
  void setParameters(qarn::mavo::IParameterSet const& parameters);
  bool produce(int& value, qarn::mavo::IMetaData& item);

  qarn::mavo::IAlgorithmCallback* callback = nullptr;

private:
  int count_ = 0;
  bool enabled_ = true;
  int next_ = 0;
};

}  // namespace zvx_test
