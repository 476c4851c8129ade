/*
 * Lends frame-store readers to concurrent tasks: a lease takes an idle reader or opens a new one,
 * and its destructor puts the reader back for the next borrower.
 */
#include "tdf_reader_pool.hpp"

#include <tims-data-reader/tdf_reader.hpp>

#include <utility>

namespace qarn::io::mavo {

TdfReaderPool::TdfReaderPool(std::string folder) : folder_(std::move(folder)) {}

TdfReaderPool::~TdfReaderPool() = default;

TdfReaderPool::Lease::Lease(TdfReaderPool& pool, std::unique_ptr<qarn::io::tims::TdfReader> reader)
    : pool_(pool), reader_(std::move(reader)) {}

TdfReaderPool::Lease::~Lease() {
  if (!reader_) return;
  std::lock_guard<std::mutex> const lock(pool_.mutex_);
  pool_.readers_.push_back(std::move(reader_));
}

TdfReaderPool::Lease TdfReaderPool::borrow() {
  {
    std::lock_guard<std::mutex> const lock(mutex_);
    if (!readers_.empty()) {
      auto reader = std::move(readers_.back());
      readers_.pop_back();
      return Lease(*this, std::move(reader));
    }
  }
  // Opened after the lock is gone, so other threads can borrow and return readers meanwhile.
  return Lease(*this, std::make_unique<qarn::io::tims::TdfReader>(folder_));
}

}  // namespace qarn::io::mavo
