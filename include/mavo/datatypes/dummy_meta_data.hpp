#pragma once

#include <mavo/datatypes/i_meta_data.hpp>

namespace qarn::mavo {

/// Stands in for an item's tags when a body is called outside the graph:
/// setting does nothing, every read yields one process-wide empty value.
class DummyMetaData : public IMetaData {
public:
  void setTag(std::string const& name, boost::any const& value) override;
  boost::any const& getTagAny(std::string const& name) const override;
};

}  // namespace qarn::mavo
