#pragma once

#include <cstddef>

namespace qarn::algorithm {

/// Runs a step for every row of a table on the task pool, a block of rows per task: for tables
/// whose rows are independent and large (a spectrum's peak list), so that copying or cutting
/// them is not left to one thread. The step is called through one indirect call per block, not
/// per row.
class RowsOnThePool {
public:
  /// `grain`: rows a task takes at least (at least 1).
  explicit RowsOnThePool(std::size_t grain = 16) : grain_(grain == 0 ? 1 : grain) {}

  /// Calls step(row) once for every row in [0, rows), in any order and on any thread of the
  /// pool; returns when all are done. An exception of a step comes out here.
  template <class Step>
  void operator()(std::size_t rows, Step const& step) const {
    run(
        rows,
        [](void const* context, std::size_t begin, std::size_t end) {
          Step const& each = *static_cast<Step const*>(context);
          for (std::size_t row = begin; row != end; ++row) each(row);
        },
        &step);
  }

private:
  using Block = void (*)(void const* context, std::size_t begin, std::size_t end);
  void run(std::size_t rows, Block block, void const* context) const;

  std::size_t grain_;
};

}  // namespace qarn::algorithm
