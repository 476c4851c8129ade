/*
 * Wraps an int as a workflow item that holds it through a shared pointer, and reads it back from
 * the item's tuple.
 */
#pragma once

#include <mavo/datatypes/workflow_item.hpp>

#include <boost/mpl/vector.hpp>

#include <memory>
#include <tuple>

namespace zvx_test {

using IntList = boost::mpl::vector<int>;
using IntItem = qarn::mavo::ItemOf<IntList>;

inline IntItem makeIntItem(int value) { return IntItem(std::make_tuple(std::make_shared<int>(value))); }
inline int valueOf(IntItem const& item) { return *std::get<0>(item.getData()); }

}  // namespace zvx_test
