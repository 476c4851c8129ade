#pragma once

#include <clustering-testdata/frame_table.hpp>
#include <lcms-clustering/tims_clustering_impl.hpp>

#include <parameters/parameter_set.hpp>

#include <boost/any.hpp>

#include <map>
#include <memory>
#include <string>

namespace clustering_test {

using Body = qarn::algorithm::timsclustering::TimsClustering<qarn::testdata::FrameTable>;

/// The body's parameter definition with minClusterSize (the one required parameter) set.
inline std::unique_ptr<qarn::mavo::ParameterSet> definition(int minClusterSize = 20) {
  auto set = std::make_unique<qarn::mavo::ParameterSet>("");
  Body::getParameterDefinition(*set);
  set->setParameterValue("minClusterSize", minClusterSize);
  return set;
}

/// A parameter set that answers some keys with its own values (bypassing the constraints of
/// the underlying set) and the rest from `base`.
class OverridingSet : public qarn::mavo::IParameterSet {
public:
  explicit OverridingSet(qarn::mavo::ParameterSet const& base) : base_(base) {}
  OverridingSet& with(std::string const& key, boost::any value) {
    values_[key] = std::move(value);
    return *this;
  }
  void addParameter(std::string const&, std::string const&, boost::any, bool,
                    std::shared_ptr<qarn::mavo::IConstraint const>) override {}
  boost::any const& getParameterValueAny(std::string const& key) const override {
    auto const it = values_.find(key);
    return it == values_.end() ? base_.getParameterValueAny(key) : it->second;
  }
  boost::any const& getParameterValueAny(std::string const& key) override {
    return static_cast<OverridingSet const*>(this)->getParameterValueAny(key);
  }
  std::string toString() const override { return base_.toString(); }

private:
  qarn::mavo::ParameterSet const& base_;
  std::map<std::string, boost::any> values_;
};

}  // namespace clustering_test
