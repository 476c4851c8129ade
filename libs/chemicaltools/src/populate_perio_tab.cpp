#include <chemicaltools/populate_perio_tab.hpp>

#include "builtin_element_data.hpp"

#include <boost/make_shared.hpp>

#include <vector>

namespace qarn::algorithm {

void populatePerioTab(std::map<std::string, boost::shared_ptr<Element>>& atoms) {
  auto const isotopeRows = builtin_elements::isotopes();
  auto const valenceRows = builtin_elements::valences();
  for (builtin_elements::ElementRow const& row : builtin_elements::elements()) {
    if (atoms.count(row.symbol) != 0) continue;
    std::vector<IsotopeBase> isotopes;
    isotopes.reserve(row.isotopeCount);
    for (auto const& iso : isotopeRows.subspan(row.firstIsotope, row.isotopeCount)) {
      isotopes.push_back(IsotopeBase{iso.mass, iso.abundance});
    }
    auto const v = valenceRows.subspan(row.firstValence, row.valenceCount);
    std::vector<int> valences(v.begin(), v.end());
    atoms.emplace(row.symbol, boost::make_shared<Element>(row.symbol, row.atomicNumber, isotopes, valences));
  }
}

}  // namespace qarn::algorithm
