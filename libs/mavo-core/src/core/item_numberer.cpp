/*
 * Hands out increasing numbers from an atomic counter and reads an item's number back from a tag.
 * The tag name contains this object's address, which keeps numberers that exist at the same time
 * apart.
 */
#include <mavo/datatypes/item_numberer.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/any.hpp>

#include <limits>
#include <sstream>
#include <stdexcept>

namespace qarn::mavo {

ItemNumberer::ItemNumberer() : nextNumber_(0) {
  std::ostringstream os;
  os << "ItemNumberer #" << static_cast<void const*>(this);
  tagName_ = os.str();
}

std::size_t ItemNumberer::getNextFreeNumber() {
  // The counter is never advanced past the largest value, so it cannot wrap and repeat numbers.
  std::uint64_t number = nextNumber_.load(std::memory_order_relaxed);
  // A failed exchange loads the current value into number, so the limit is tested again before the
  // next try.
  do {
    if (number == std::numeric_limits<std::uint64_t>::max()) QARN_THROW(std::runtime_error("ItemNumberer: close to overflow."));
  } while (!nextNumber_.compare_exchange_weak(number, number + 1, std::memory_order_relaxed));
  return number;
}

std::function<std::size_t(Taggable const&)> ItemNumberer::getNumberFunction() const {
  return [this](Taggable const& item) -> std::size_t {
    IMetaData const& tags = item;
    return boost::any_cast<std::size_t>(tags.getTagAny(tagName_));
  };
}

}  // namespace qarn::mavo
