/*
 * Drives a bounded SwitchableQueue from one or more threads and checks how opening and closing
 * decide what push and pop do. It starts closed. While it is open, push waits for room and pop
 * waits for an element; closing wakes the waiting threads and refuses their pushes, but what is
 * already stored can still be taken out.
 */
#include <mavo/nodes/switchable_queue.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using qarn::mavo::SwitchableQueue;

namespace {

// The text must match exactly. An exception of another type is not caught here and fails the
// calling test.
void expectMessage(std::function<void()> const& call, char const* message) {
  try {
    call();
    FAIL() << "expected: " << message;
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), message);
  }
}

}  // namespace

TEST(SwitchableQueue, SwitchErrorsAndClosedBehaviour) {
  SwitchableQueue<int> queue(3);
  EXPECT_FALSE(queue.isOpen());
  EXPECT_FALSE(queue.pop());  // closed and empty: returns at once
  expectMessage([&] { queue.close(); }, "Queue already closed!");
  expectMessage([&] { queue.push(1); }, "trying to push to closed queue");
  queue.open();
  expectMessage([&] { queue.open(); }, "Queue already open!");
  queue.push(1);
  queue.push(2);
  queue.close();
  EXPECT_EQ(*queue.pop(), 1);  // elements survive close
  EXPECT_EQ(*queue.tryPop(), 2);
  EXPECT_FALSE(queue.pop());
  EXPECT_FALSE(queue.tryPop());
  EXPECT_TRUE(queue.isEmpty());
}

TEST(SwitchableQueue, FullPushWaitsForRoomAndKeepsOrder) {
  SwitchableQueue<int> queue(2);
  queue.open();
  queue.push(0);
  queue.push(1);
  std::atomic<bool> pushed{false};
  std::thread producer([&] {
    queue.push(2);
    pushed = true;
  });
  // Gives the producer time to reach the full queue. If it is slower than that, pushed is still
  // false, so the check can't fail by chance.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(pushed);
  // Makes the room the producer is waiting for; without it the join below would never return.
  EXPECT_EQ(*queue.pop(), 0);
  producer.join();
  EXPECT_TRUE(pushed);
  EXPECT_EQ(*queue.pop(), 1);
  EXPECT_EQ(*queue.pop(), 2);
}

TEST(SwitchableQueue, CloseWakesWaitingProducersAndRefusesTheirPush) {
  SwitchableQueue<int> queue(1);
  queue.open();
  queue.push(0);
  std::atomic<int> refused{0};
  std::vector<std::thread> producers;
  for (int i = 0; i < 3; ++i) {
    producers.emplace_back([&] {
      try {
        // The queue is full, so a producer either waits here until close or comes late and finds
        // the queue closed. Both ways end in the exception, so the count is 3 whatever the timing.
        queue.push(1);
      } catch (std::runtime_error const&) {
        ++refused;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  queue.close();
  for (auto& p : producers) p.join();
  EXPECT_EQ(refused, 3);
  EXPECT_EQ(*queue.pop(), 0);
  EXPECT_FALSE(queue.pop());
}

TEST(SwitchableQueue, BlockedReaderGetsEveryElementThenNone) {
  SwitchableQueue<int> queue(100);
  queue.open();
  std::vector<int> received;
  // pop returns nothing only when the queue is closed and drained, so the loop needs no end
  // marker. The vector needs no lock, as it is read only after the join.
  std::thread reader([&] {
    while (auto element = queue.pop()) received.push_back(*element);
  });
  for (int i = 0; i < 50; ++i) queue.push(int(i));
  queue.close();
  reader.join();
  ASSERT_EQ(received.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(received[i], i);
}
