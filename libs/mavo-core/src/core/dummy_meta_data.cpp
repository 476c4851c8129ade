#include <mavo/datatypes/dummy_meta_data.hpp>

namespace qarn::mavo {

void DummyMetaData::setTag(std::string const&, boost::any const&) {}

boost::any const& DummyMetaData::getTagAny(std::string const&) const {
  static boost::any const empty;  // made once, thread-safely, on first use
  return empty;
}

}  // namespace qarn::mavo
