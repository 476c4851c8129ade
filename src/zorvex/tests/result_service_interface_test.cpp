// The result service's factory (no service unless one is installed; installing returns the
// previous factory) and the type names of its records, made once also under concurrent first use.
#include <pelorin/calibration_model_names.hpp>
#include <pelorin/feature_vocabulary.hpp>
#include <pelorin/result_service_factory.hpp>

#include <zorvex_testing/recording_result_service.hpp>

#include "sink_test_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using testing::HasSubstr;
using zorvex_sink_test::errorOf;
using zorvex_testing::RecordingResultService;
using zorvex_testing::ScopedResultService;
namespace medivar = qarn::pelorin::processing::medivar;

// The create call passes on whatever the installed factory gives, null included, while the obtain
// call turns null into an exception whose text errorOf returns. The installed factory outlives a
// single test, so each step here puts back the one it replaced.
TEST(ResultServiceFactory, ReturnsNoServiceUnlessOneIsInstalledAndRestoresThePreviousFactory) {
  EXPECT_EQ(medivar::zvx::createZorvexLcmsResultService(), nullptr);
  EXPECT_THAT(errorOf([] { medivar::zvx::obtainZorvexLcmsResultService(); }),
              HasSubstr("No result service is available: the result-service factory returned none"));
  auto service = std::make_shared<RecordingResultService>();
  {
    ScopedResultService const outer(service);
    EXPECT_EQ(medivar::zvx::createZorvexLcmsResultService(), service);
    {
      // A null service hides the outer one instead of falling through to it; leaving this block
      // brings the outer factory back.
      ScopedResultService const inner(nullptr);
      EXPECT_EQ(medivar::zvx::createZorvexLcmsResultService(), nullptr);
    }
    EXPECT_EQ(medivar::zvx::obtainZorvexLcmsResultService(), service);
    // The two calls are the create before the inner block and the obtain after it; the create
    // inside that block went to the inner factory.
    EXPECT_EQ(outer.factoryCalls(), 2u);
  }
  EXPECT_EQ(medivar::zvx::createZorvexLcmsResultService(), nullptr);
  // What a factory throws passes on.
  auto const previous = medivar::zvx::installZorvexLcmsResultServiceFactory(
      []() -> std::shared_ptr<medivar::zvx::ILcmsResultService> { throw std::runtime_error("factory broke"); });
  EXPECT_EQ(errorOf([] { medivar::zvx::obtainZorvexLcmsResultService(); }), "factory broke");
  // No scope object undoes this installation, so without this line later tests in the process
  // would meet the throwing factory. The EXPECT above does not end the test when it fails, so the
  // line is still reached.
  medivar::zvx::installZorvexLcmsResultServiceFactory(previous);
}

// Compares object addresses across threads, as a type made twice in a race would show up as two
// addresses. The name checks follow the threads because an earlier getter call would take the
// first use away from them.
TEST(ResultServiceRecords, TypeNamesAreMadeOnceAlsoUnderConcurrentFirstUse) {
  namespace f = medivar::common::features;
  namespace model = medivar::common::enumeration::calibration;
  using Getter = void const* (*)();
  std::vector<std::pair<Getter, std::wstring>> const names = {
      {[]() -> void const* { return &f::FeatureType::chargeStateType(); }, L"ChargeState"},
      {[]() -> void const* { return &f::FeatureType::averageRTPeakType(); }, L"AverageRTPeak"},
      {[]() -> void const* { return &f::FeatureType::basicPeakType(); }, L"BasicPeak"},
      {[]() -> void const* { return &f::IntensityType::maxIntensityType(); }, L"maxIntensity"},
      {[]() -> void const* { return &f::IntensityType::heightIntensityType(); }, L"heightIntensity"},
      {[]() -> void const* { return &f::IntensityType::sumIntensityType(); }, L"sumIntensity"},
      {[]() -> void const* { return &model::CalibrationModel::enhancedQuadratic(); }, L"enhanced quadratic"},
      {[]() -> void const* { return &model::CalibrationModel::hpc10(); }, L"hpc10"},
  };
  // Sized before any thread starts, so the outer vector never reallocates and each thread appends
  // only to its own slot, without a lock.
  std::vector<std::vector<void const*>> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&names, &seen, t] {
      for (auto const& [get, name] : names) seen[t].push_back(get());
    });
  }
  // Joining makes the slots safe to read below, and destroying a thread that is still joinable
  // would terminate the program.
  for (auto& thread : threads) thread.join();
  for (std::size_t t = 1; t < seen.size(); ++t) EXPECT_EQ(seen[t], seen[0]);
  EXPECT_EQ(f::FeatureType::chargeStateType().name(), L"ChargeState");
  EXPECT_EQ(f::FeatureType::averageRTPeakType().name(), L"AverageRTPeak");
  EXPECT_EQ(f::FeatureType::basicPeakType().name(), L"BasicPeak");
  EXPECT_EQ(f::IntensityType::maxIntensityType().name(), L"maxIntensity");
  EXPECT_EQ(f::IntensityType::heightIntensityType().name(), L"heightIntensity");
  EXPECT_EQ(f::IntensityType::sumIntensityType().name(), L"sumIntensity");
  EXPECT_TRUE(f::FeatureType().name().empty());
}

}  // namespace
