#include <mavo/datatypes/workflow_item_id.hpp>

#include <oneapi/tbb/enumerable_thread_specific.h>

#include <ostream>
#include <sstream>

namespace qarn::mavo {

namespace {

// One counter per thread identifier for the life of the process. The table is keyed by thread
// identifier, so a thread that is given a reused identifier continues the earlier counter and
// no identity is ever handed out twice.
using ThreadLocalUInt64 = tbb::enumerable_thread_specific<unsigned long, tbb::cache_aligned_allocator<unsigned long>,
                                                          tbb::ets_key_per_instance>;

ThreadLocalUInt64& singleton_instance() {
  static ThreadLocalUInt64 counters(0UL);  // initialised once, also under concurrent first use
  return counters;
}

}  // namespace

WorkflowItemId::WorkflowItemId() : creatorThread_(std::this_thread::get_id()) {
  unsigned long& counter = singleton_instance().local();
  sequenceNumber_ = counter++;
}

std::string WorkflowItemId::str() const {
  std::ostringstream os;
  os << "0x" << std::hex << creatorThread_ << std::dec << "." << sequenceNumber_;
  return os.str();
}

std::ostream& operator<<(std::ostream& os, WorkflowItemId const& id) { return os << id.str(); }

}  // namespace qarn::mavo
