#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qarn::io::tims {
class TdfReader;
}

namespace qarn::io::mavo {

/// Frame-store readers of one acquisition for work that decodes frames on several threads at
/// once: each task borrows a reader (opened on first need, the store's own calibration, since
/// decoding needs none) and hands it back for the next one. A reader whose decoding failed is
/// not handed back. Thread-safe.
class TdfReaderPool {
public:
  explicit TdfReaderPool(std::string folder);
  ~TdfReaderPool();
  TdfReaderPool(TdfReaderPool const&) = delete;
  TdfReaderPool& operator=(TdfReaderPool const&) = delete;

  /// A reader lent for the lifetime of the handle; `release()` on the handle keeps it from
  /// returning (after a failure).
  class Lease {
  public:
    Lease(TdfReaderPool& pool, std::unique_ptr<qarn::io::tims::TdfReader> reader);
    ~Lease();
    Lease(Lease const&) = delete;
    Lease& operator=(Lease const&) = delete;
    qarn::io::tims::TdfReader& operator*() const { return *reader_; }
    qarn::io::tims::TdfReader* operator->() const { return reader_.get(); }
    void release() { reader_.reset(); }

  private:
    TdfReaderPool& pool_;
    std::unique_ptr<qarn::io::tims::TdfReader> reader_;
  };

  Lease borrow();

private:
  std::string folder_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<qarn::io::tims::TdfReader>> readers_;
};

}  // namespace qarn::io::mavo
