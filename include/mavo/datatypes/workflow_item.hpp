#pragma once

#include <mavo/datatypes/taggable.hpp>
#include <mavo/datatypes/workflow_item_id.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/mpl/at.hpp>
#include <boost/mpl/size.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace qarn::mavo {

/// The bookkeeping part of every graph item: tags and an optional identity.
class WorkflowItemBase : public Taggable {
public:
  WorkflowItemBase() = default;
  WorkflowItemBase(WorkflowItemBase const&) = default;
  WorkflowItemBase& operator=(WorkflowItemBase const&) = default;
  /// Copies the tags; the identity stays empty.
  explicit WorkflowItemBase(Taggable const& tags) : Taggable(tags) {}
  virtual ~WorkflowItemBase() = default;

  /// Gives the item a new identity (calling thread, its next number), replacing any it had.
  void makeId() { id_.emplace(); }
  bool hasId() const { return id_.has_value(); }

  /// The identity; std::runtime_error "Item was not initialized" without one.
  WorkflowItemId const& getId() const {
    if (!id_) QARN_THROW(std::runtime_error("Item was not initialized"));
    return *id_;
  }

private:
  std::optional<WorkflowItemId> id_;
};

/// An item over the payload tuple T (a std::tuple of std::shared_ptr, one per port type).
/// Copies share the payload objects; the framework never copies them.
template <class T>
class WorkflowItem : public WorkflowItemBase {
public:
  using PayloadType = T;

  /// No tags, no identity, no payload.
  WorkflowItem() = default;
  /// Copies the tags, stores the payload pointers and gives the item a new identity.
  explicit WorkflowItem(T const& payload, Taggable const& tags = Taggable()) : WorkflowItemBase(tags) { setData(payload); }
  WorkflowItem(WorkflowItem const&) = default;
  WorkflowItem& operator=(WorkflowItem const&) = default;
  ~WorkflowItem() override = default;

  /// New identity, then the payload pointers; the tags stay.
  void setData(T const& payload) {
    makeId();
    data_ = payload;
  }
  WorkflowItem& operator=(T const& payload) {
    setData(payload);
    return *this;
  }

  bool hasData() const { return data_.has_value(); }

  /// The payload; std::logic_error "Item carries no payload." without payload (tested first),
  /// std::runtime_error "Item was not initialized" without identity.
  T const& getData() const {
    if (!data_) QARN_THROW(std::logic_error("Item carries no payload."));
    if (!hasId()) QARN_THROW(std::runtime_error("Item was not initialized"));
    return *data_;
  }

private:
  std::optional<T> data_;
};

namespace details {

template <class L, std::size_t... I>
auto payloadTupleOf(std::index_sequence<I...>) -> std::tuple<std::shared_ptr<typename boost::mpl::at_c<L, I>::type>...>;

}  // namespace details

/// The payload tuple of a type list (boost::mpl::vector<A, B>): std::tuple<shared_ptr<A>, shared_ptr<B>>.
template <class L>
using PayloadTuple = decltype(details::payloadTupleOf<L>(std::make_index_sequence<boost::mpl::size<L>::value>{}));

/// The item type carried by a port of the type list L.
template <class L>
using ItemOf = WorkflowItem<PayloadTuple<L>>;

}  // namespace qarn::mavo
