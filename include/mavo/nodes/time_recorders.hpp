#pragma once

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/node.hpp>

#include <boost/any.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace qarn::mavo {

// The functions of a workflow's entry and exit recorders (function nodes at the workflow's
// borders): the entry stamps an item with the current time under the workflow's time tag and
// numbers it with the workflow's numberer; the exit records the time the item spent inside as
// one processing time of the workflow. Both tags are replaced when the item carries them already.
//
// The time tag holds a steady-clock time point (EntryTimeClock): a duration taken from the wall
// clock turns negative or huge when the clock is set during a run.

/// The clock of the entry time tag.
using EntryTimeClock = std::chrono::steady_clock;

/// The entry recorder's function; `numberer` must outlive it.
template <class L>
std::function<ItemOf<L>(ItemOf<L> const&)> makeEntryTimeRecorder(std::string timeTagName, ItemNumberer& numberer) {
  return [timeTagName = std::move(timeTagName), &numberer](ItemOf<L> const& item) {
    ItemOf<L> stamped(item);
    stamped.setTag(timeTagName, EntryTimeClock::now());
    stamped.setTag(numberer.getTagString(), static_cast<std::size_t>(numberer.getNextFreeNumber()));
    return stamped;
  };
}

/// The exit recorder's function; `workflow` must outlive it. An item without the time tag fails
/// with the tag lookup's std::out_of_range, a tag of another type (a wall-clock time point
/// included) with boost::bad_any_cast.
template <class L>
std::function<ItemOf<L>(ItemOf<L> const&)> makeExitTimeRecorder(std::string timeTagName, Node& workflow) {
  return [timeTagName = std::move(timeTagName), &workflow](ItemOf<L> const& item) {
    auto const entered = boost::any_cast<EntryTimeClock::time_point>(item.getTagAny(timeTagName));
    workflow.recordNewTime(std::chrono::duration<double>(EntryTimeClock::now() - entered));
    return ItemOf<L>(item);
  };
}

}  // namespace qarn::mavo
