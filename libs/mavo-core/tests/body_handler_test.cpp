/*
 * Checks when the serial and the concurrent body handler create, configure, reuse and refuse
 * bodies, and what a typed parameter read reports on a wrong type. The test body counts its
 * successful configurations, which shows whether a handler configured a body again or handed out
 * an existing one. Both handlers need setParameters() before getBody(). A body is reached through
 * a handle, and in the concurrent handler releasing the handle puts the body back for the next
 * caller.
 */
#include <mavo/nodes/internal/parameterized_body_handler.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <parameters/parameter_set.hpp>

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace qarn::mavo;

namespace {

// Shared by all tests here, so a test that counts sets it to 0 first; atomic because pool bodies
// are also configured from several threads.
std::atomic<int> configurations{0};

/// Counts its configurations; rejects a negative factor.
struct CountingBody {
  static void getParameterDefinition(IParameterSet& set) {
    set.addParameter("factor", "multiplier", 2, false);
    set.addParameter("enabled", "a switch", true, false);
  }
  void setParameters(IParameterSet const& set) {
    factor = set.getParameterValue<int>("factor");
    // Thrown before the increment, so a rejected set is not counted.
    if (factor < 0) throw std::invalid_argument("factor must not be negative");
    ++configurations;
  }
  int factor = 0;
};

std::shared_ptr<ParameterSet const> parametersWithFactor(int factor) {
  // Starts from the defaults, factor 2 and enabled true, and replaces only the factor. A negative
  // value is accepted here and rejected later by the body.
  auto set = std::make_shared<ParameterSet>(getDefaultParameterSet<CountingBody>());
  set->setParameterValue("factor", factor);
  return set;
}

}  // namespace

TEST(BodyHandlers, DefinitionIsTheBodysOwn) {
  ParameterSet const definition = SerialParameterizedBodyHandler<CountingBody>().getParameterDefinition();
  EXPECT_EQ(definition.getName(), "");
  // "enabled" comes first although the body adds it second.
  EXPECT_EQ(definition.getKeys(), (std::vector<std::string>{"enabled", "factor"}));
  EXPECT_EQ(ConcurrentParameterizedBodyHandler<CountingBody>().getParameterDefinition().getKeys(), definition.getKeys());
}

TEST(BodyHandlers, SerialBodyIsMadeLazilyAndKept) {
  SerialParameterizedBodyHandler<CountingBody> handler;
  try {
    handler.getBody();
    FAIL();
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Programming error.");
  }
  configurations = 0;
  handler.setParameters(parametersWithFactor(3));
  EXPECT_EQ(configurations, 1);  // the check at setParameters
  EXPECT_FALSE(handler.hasBody());
  // The handle ends with this statement; the pointer stays usable because the serial handler keeps
  // its body.
  CountingBody* first = handler.getBody()->body;
  EXPECT_EQ(first->factor, 3);
  EXPECT_EQ(handler.getBody()->body, first);
  // One configuration from the check and one from the first getBody(); the second getBody() added
  // none.
  EXPECT_EQ(configurations, 2);

  EXPECT_THROW(handler.setParameters(parametersWithFactor(-1)), std::invalid_argument);
  // a body that rejected its set is never handed out
  EXPECT_THROW(handler.getBody(), std::invalid_argument);
}

TEST(BodyHandlers, ConcurrentPoolReusesReturnedBodiesInOrderWithoutReconfiguring) {
  ConcurrentParameterizedBodyHandler<CountingBody> pool;
  EXPECT_THROW(pool.getBody(), std::runtime_error);
  pool.setParameters(parametersWithFactor(4));
  EXPECT_EQ(pool.getNumBodies(), 0u);
  // Reset after setParameters(), so that the count covers the getBody() calls alone.
  configurations = 0;
  auto a = pool.getBody();
  auto b = pool.getBody();
  CountingBody* bodyA = a->body;
  CountingBody* bodyB = b->body;
  EXPECT_NE(bodyA, bodyB);
  EXPECT_EQ(configurations, 2);
  b.reset();
  a.reset();
  // The temporary handle gives B back at the end of this statement, behind A. The queue is then A,
  // B, which is why the next two calls get A first.
  EXPECT_EQ(pool.getBody()->body, bodyB);  // returned first, handed out first
  auto again1 = pool.getBody();
  auto again2 = pool.getBody();
  EXPECT_EQ(again1->body, bodyA);
  EXPECT_EQ(again2->body, bodyB);
  EXPECT_EQ(configurations, 2);
  EXPECT_EQ(pool.getNumBodies(), 2u);

  again1.reset();
  again2.reset();
  EXPECT_THROW(pool.setParameters(parametersWithFactor(-2)), std::invalid_argument);
  EXPECT_THROW(pool.getBody(), std::invalid_argument);  // the rejected body was not put back
}

TEST(BodyHandlers, ConcurrentPoolNeverHoldsMoreBodiesThanCallsInFlight) {
  ConcurrentParameterizedBodyHandler<CountingBody> pool;
  pool.setParameters(parametersWithFactor(1));
  constexpr int threads = 6;
  // inUse counts a call from before it asks for a body until after it returned it, so it is never
  // below the number of handles out; the pool must not have made more bodies than its peak.
  std::atomic<int> inUse{0};
  std::atomic<int> mostInUse{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        int const now = ++inUse;
        int seen = mostInUse.load();
        // A failed exchange loads the current maximum into `seen`. With now = 4 and seen = 2,
        // another thread storing 5 makes seen 5 and ends the loop, so the maximum never drops.
        while (now > seen && !mostInUse.compare_exchange_weak(seen, now)) {
        }
        {
          auto handle = pool.getBody();
          EXPECT_EQ(handle->body->factor, 1);
        }
        --inUse;
      }
    });
  }
  for (auto& w : workers) w.join();
  // Read after the joins, when both numbers are final.
  EXPECT_LE(pool.getNumBodies(), static_cast<std::size_t>(mostInUse.load()));
  EXPECT_GE(pool.getNumBodies(), 1u);
}

TEST(TypedParameterRead, WrongTypeNamesTheKeyAndListsTheSet) {
  ParameterSet set = getDefaultParameterSet<CountingBody>();
  IParameterSet const& view = set;
  EXPECT_TRUE(view.getParameterValue<bool>("enabled"));
  try {
    // The value is a bool, and the read does not convert it to int.
    view.getParameterValue<int>("enabled");
    FAIL();
  } catch (boost::bad_any_cast const& e) {
    auto const* key = boost::get_error_info<errinfo_parameter_key>(e);
    auto const* listing = boost::get_error_info<errinfo_parameterset_info>(e);
    // get_error_info() returns null when the detail is not attached, so both pointers are checked
    // before they are used.
    ASSERT_NE(key, nullptr);
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(*key, "enabled");
    // Looks for the other key, which shows that the listing covers more than the parameter that
    // failed.
    EXPECT_NE(listing->find("\"name\":\"factor\""), std::string::npos) << *listing;
  }
}
