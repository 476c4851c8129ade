#pragma once

#include <mavo/nodes/i_parameterized.hpp>

#include <parameters/parameter_set.hpp>

#include <qarn/diag/throw.hpp>

#include <oneapi/tbb/cache_aligned_allocator.h>
#include <oneapi/tbb/concurrent_queue.h>
#include <oneapi/tbb/concurrent_vector.h>

#include <memory>
#include <stdexcept>

namespace qarn::mavo {

/// Customisation point of the skip adapter: a body class whose nodes may copy input to output
/// declares and reads its "skip_computation" parameter here. Bodies without it do nothing.
template <class Body, class Enable = void>
struct SkipComputationSupport {
  static void declare(ParameterSet&) {}
  static void read(ParameterSet const&, bool&) {}
};

/// The parameter definition of a body class: a set named "" on which the body declared its parameters.
template <class Body>
ParameterSet getDefaultParameterSet() {
  ParameterSet definition("");
  Body::getParameterDefinition(definition);
  SkipComputationSupport<Body>::declare(definition);
  return definition;
}

/// The set handed to a body holder's setParameters, checked before anything reads it.
/// std::invalid_argument when there is none.
inline void requireParameterSet(std::shared_ptr<ParameterSet const> const& parameters) {
  if (!parameters)
    QARN_THROW(std::invalid_argument("Programming error: no ParameterSet given to the body holder of a node."));
}

/// A borrowed body and the idle queue it goes back to (none for the serial holder).
template <class Body>
struct BodyHandle {
  Body* body = nullptr;
  tbb::concurrent_queue<Body*>* pool = nullptr;
};

/// Returns the body to its idle queue, when it came from one, and frees the handle.
template <class Body>
struct BodyHandleDeleter {
  void operator()(BodyHandle<Body>* handle) const {
    if (handle->pool != nullptr) handle->pool->push(handle->body);
    delete handle;
  }
};

template <class Body>
using BodyHandlePtr = std::unique_ptr<BodyHandle<Body>, BodyHandleDeleter<Body>>;

/// The body pool of a node that runs its body on several items at once. Bodies are made on
/// demand (never more than items in flight at once), configured once and then reused without
/// being configured again; borrowing and returning takes no lock.
template <class Body>
class ConcurrentParameterizedBodyHandler : public virtual IParameterized {
public:
  ConcurrentParameterizedBodyHandler() = default;
  ConcurrentParameterizedBodyHandler(ConcurrentParameterizedBodyHandler const&) = delete;
  ConcurrentParameterizedBodyHandler& operator=(ConcurrentParameterizedBodyHandler const&) = delete;
  virtual ~ConcurrentParameterizedBodyHandler() = default;

  /// An idle body as it is, or a new one configured from the stored set;
  /// std::runtime_error "Programming error." before any setParameters.
  BodyHandlePtr<Body> getBody() {
    Body* body = nullptr;
    if (freeBodies_.try_pop(body)) return BodyHandlePtr<Body>(new BodyHandle<Body>{body, &freeBodies_});
    if (!parameters_) QARN_THROW(std::runtime_error("Programming error."));
    auto it = bodies_.emplace_back();
    // A body that rejects the set is never handed out: it stays unused until the pool is cleared.
    it->setParameters(*parameters_);
    return BodyHandlePtr<Body>(new BodyHandle<Body>{&*it, &freeBodies_});
  }

  /// Stores the set and checks it by configuring one body; the pool starts empty afterwards.
  /// Not to be called while items are processed. A missing set changes nothing and fails
  /// (std::invalid_argument).
  void setParameters(std::shared_ptr<ParameterSet const> parameters) override {
    requireParameterSet(parameters);
    SkipComputationSupport<Body>::read(*parameters, skipComputation_);
    clearBodies();
    parameters_ = std::move(parameters);
    getBody().reset();
    clearBodies();
  }

  ParameterSet getParameterDefinition() const override { return getDefaultParameterSet<Body>(); }

  bool skipComputation() const { return skipComputation_; }
  /// Bodies made since the last setParameters.
  std::size_t getNumBodies() const { return bodies_.size(); }

private:
  void clearBodies() {
    freeBodies_.clear();
    bodies_.clear();
  }

  tbb::concurrent_vector<Body, tbb::cache_aligned_allocator<Body>> bodies_;
  tbb::concurrent_queue<Body*> freeBodies_;
  std::shared_ptr<ParameterSet const> parameters_;
  bool skipComputation_ = false;
};

/// The body holder of a node that runs its body on one item at a time: one body, made and
/// configured at first use after setParameters and kept. Not for concurrent callers.
template <class Body>
class SerialParameterizedBodyHandler : public virtual IParameterized {
public:
  SerialParameterizedBodyHandler() = default;
  SerialParameterizedBodyHandler(SerialParameterizedBodyHandler const&) = delete;
  SerialParameterizedBodyHandler& operator=(SerialParameterizedBodyHandler const&) = delete;
  virtual ~SerialParameterizedBodyHandler() = default;

  /// The body, made and configured on first use; std::runtime_error "Programming error." before
  /// any setParameters. A body that rejects the set is not kept.
  BodyHandlePtr<Body> getBody() {
    if (!body_) {
      if (!parameters_) QARN_THROW(std::runtime_error("Programming error."));
      auto body = std::make_unique<Body>();
      body->setParameters(*parameters_);
      body_ = std::move(body);
    }
    return BodyHandlePtr<Body>(new BodyHandle<Body>{body_.get(), nullptr});
  }

  /// Stores the set and checks it by configuring one body, which is then discarded. A missing
  /// set changes nothing and fails (std::invalid_argument).
  void setParameters(std::shared_ptr<ParameterSet const> parameters) override {
    requireParameterSet(parameters);
    SkipComputationSupport<Body>::read(*parameters, skipComputation_);
    parameters_ = std::move(parameters);
    body_.reset();
    getBody().reset();
    body_.reset();
  }

  ParameterSet getParameterDefinition() const override { return getDefaultParameterSet<Body>(); }

  bool skipComputation() const { return skipComputation_; }
  bool hasBody() const { return body_ != nullptr; }
  /// Destroys the body, if any; the next getBody makes and configures a new one from the stored set.
  void discardBody() { body_.reset(); }

private:
  std::shared_ptr<ParameterSet const> parameters_;
  std::unique_ptr<Body> body_;
  bool skipComputation_ = false;
};

}  // namespace qarn::mavo
