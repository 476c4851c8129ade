#include <synthcommon/ordered_pipeline.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Worker {
  std::size_t built = 0;
};

/// Runs 200 items on `workers` workers through `slots` slots; item i is i squared. Build and
/// consume throw at `failBuild` / `failConsume` (none when past the end).
std::vector<std::size_t> run(std::size_t workerCount, std::size_t slotCount, std::size_t failBuild = 1000,
                             std::size_t failConsume = 1000) {
  std::vector<Worker> workers(workerCount);
  std::vector<std::size_t> slots(slotCount);
  std::vector<std::size_t> consumed;
  synthcommon::runOrdered<Worker, std::size_t>(
      200, workers, slots,
      [&](Worker& w, std::size_t i, std::size_t& slot) {
        if (i == failBuild) {
          throw std::runtime_error("build " + std::to_string(i));
        }
        ++w.built;
        slot = i * i;
      },
      [&](std::size_t i, std::size_t& slot) {
        if (i == failConsume) {
          throw std::runtime_error("consume " + std::to_string(i));
        }
        EXPECT_EQ(slot, i * i) << "item " << i << " was overwritten before it was consumed";
        consumed.push_back(i);
      });
  std::size_t built = 0;
  for (const Worker& w : workers) {
    built += w.built;
  }
  EXPECT_EQ(built, consumed.size());
  return consumed;
}

TEST(SynthCommonOrderedPipeline, ConsumesEveryItemInOrderWhateverTheWorkersAndSlots) {
  const struct {
    std::size_t workers;
    std::size_t slots;
  } cases[] = {{1, 1}, {1, 8}, {4, 1}, {4, 2}, {8, 32}, {16, 3}};
  for (const auto& c : cases) {
    const std::vector<std::size_t> consumed = run(c.workers, c.slots);
    ASSERT_EQ(consumed.size(), 200u) << c.workers << " workers, " << c.slots << " slots";
    for (std::size_t i = 0; i < consumed.size(); ++i) {
      ASSERT_EQ(consumed[i], i) << c.workers << " workers, " << c.slots << " slots";
    }
  }
}

TEST(SynthCommonOrderedPipeline, TheFirstFailureStopsTheRunAndIsRethrown) {
  for (std::size_t workers : {1u, 6u}) {
    EXPECT_THROW(
        {
          try {
            run(workers, 12, 57);
          } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "build 57");
            throw;
          }
        },
        std::runtime_error);
    EXPECT_THROW(
        {
          try {
            run(workers, 12, 1000, 99);
          } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "consume 99");
            throw;
          }
        },
        std::runtime_error);
  }
}

}  // namespace
