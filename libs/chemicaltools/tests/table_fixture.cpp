/*
 * Supplies the element tables that tests compute with: one built-in table shared by reference,
 * copies of it, and a small one entered by hand. The small table gets its abundance check only
 * after the last element has been added.
 */
#include "table_fixture.hpp"

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace qarn::algorithm::test {

PerioTab const& builtinTable() {
  // A local static is built on the first call and reused afterwards. The lambda fills the table
  // before it becomes const.
  static PerioTab const table = [] {
    PerioTab t;
    t.InitPerioTab();
    return t;
  }();
  return table;
}

boost::shared_ptr<PerioTab> builtinCopy() { return boost::make_shared<PerioTab>(builtinTable()); }

boost::shared_ptr<PerioTab> smallTable() {
  auto table = boost::make_shared<PerioTab>();
  auto add = [&](std::string const& symbol, std::size_t z, std::vector<IsotopeBase> const& isotopes,
                 std::vector<int> const& valences) {
    table->AddNewElement(boost::make_shared<Element>(symbol, z, isotopes, valences));
  };
  add("C", 6, {{12.0, 0.9893}, {13.00335483507, 0.0107}}, {4});
  add("N", 7, {{14.00307400443, 0.99636}, {15.00010889888, 0.00364}}, {3, 5});
  add("O", 8, {{15.99491461957, 0.99757}, {16.9991317565, 0.00038}, {17.99915961286, 0.00205}}, {-2});
  add("H", 1, {{1.00782503223, 0.999885}, {2.01410177812, 0.000115}}, {1});
  add("D", 1, {{2.01410177812, 1.0}}, {1});
  add("Xa", 0, {{13.1, 0.5}, {14.2, 0.5}}, {});
  // Must follow the last add, or later elements would miss this step.
  table->checkAbundances();
  return table;
}

}  // namespace qarn::algorithm::test
