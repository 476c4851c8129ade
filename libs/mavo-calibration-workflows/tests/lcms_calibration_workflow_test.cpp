// The mass recalibration sub-workflow in a small top-level workflow: outputs with the lock mass off
// and on (also found too rarely), the events that go on and the one that cancels, no reference
// lists, the required switch, the graph's nodes and policies, and several maps in flight.
#include <mavo-calibration-workflows/lcms_calibration_workflow.hpp>

#include "flow_harness.hpp"
#include "lcms_run_fixture.hpp"

#include <lcms-calibration/lcms_calibration.hpp>
#include <mavo/nodes/internal/generic_node_base.hpp>
#include <mavo/nodes/processing_event.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qarn::mavo_calibration {
namespace {

using namespace qarn::mavo_calibration::test;
using qarn::algorithm::CalibrationCharacteristicsLCMS;
using qarn::algorithm::LCMSMap;
using qarn::algorithm::tags::Trafo;
using qarn::calibration::ICalibrationTransformatorConstPtr;
using Workflow = lcms::LcmsCalibrationWorkflow<>;
using InL = boost::mpl::vector<LCMSMap, ICalibrationTransformatorConstPtr>;
using OutL = boost::mpl::vector<LCMSMap, LcmsCalibrationDiagnostics, TransformationMap>;
using DoubleLists = std::vector<std::vector<double>>;
using IntLists = std::vector<std::vector<int>>;

/// Top -> Source -> "MassRecalibration" -> Out.
struct Harness {
  explicit Harness(std::vector<LCMSMap> const& maps) {
    std::vector<ItemOf<InL>> items;
    for (LCMSMap const& map : maps) {
      auto const reference = std::make_shared<ICalibrationTransformatorConstPtr>(map.getColumn<Trafo>().front());
      inputs.push_back(std::make_shared<LCMSMap>(map));
      items.emplace_back(std::make_tuple(inputs.back(), reference));
    }
    auto& source = addNewChild<ItemSource<InL>>(top, "Source", std::move(items));
    workflow = &addNewChild<Workflow>(top, "MassRecalibration");
    out = &addNewChild<Collector<OutL>>(top, "Out");
    ports_details::makeEdge<0, 0>(&source, workflow);
    ports_details::makeEdge<0, 0>(workflow, out);
  }

  /// The parameters of a run: reference masses of the fixture, 10 ppm, the lock mass switched as
  /// given (left unset when `lockMass` is empty), then `change`.
  ParameterSet parameters(std::optional<bool> lockMass, std::function<void(ParameterSet&)> const& change = {}) {
    ParameterSet p = top.getParameterDefinition();
    p.setParameterValue("MassRecalibration.Calibration.refMZ", DoubleLists{referenceMasses()});
    p.setParameterValue("MassRecalibration.Calibration.rawMassTolerance", 10.0);
    p.setParameterValue("MassRecalibration.Calibration.rawMassToleranceUnit", std::string("ppm"));
    p.setParameterValue("MassRecalibration.LockMassCalibration.mz", kLockMass);
    if (lockMass) p.setParameterValue("MassRecalibration.LockMassSwitch.enable", *lockMass);
    if (change) change(p);
    return p;
  }

  std::vector<std::string> run(std::optional<bool> lockMass, std::function<void(ParameterSet&)> const& change = {}) {
    top.setParameters(parameters(lockMass, change));
    return runAndDrain(top);
  }

  std::uint64_t processedBy(std::string const& child) const {
    return workflow->getChildByName(child).getNumProcessedItems();
  }

  TopLevelWorkflow top{"Top"};
  std::vector<std::shared_ptr<LCMSMap>> inputs;
  Workflow* workflow = nullptr;
  Collector<OutL>* out = nullptr;
};

/// What the calibration body alone makes of the map (the reference is the map's transformation).
LCMSMap recalibratedDirectly(Harness& h, LCMSMap const& in) {
  ParameterSet p = h.parameters(false);
  auto const calibrationSet = p.findParameterSet("MassRecalibration.Calibration");
  qarn::algorithm::LCMSCalibration<LCMSMap, LCMSMap, CalibrationCharacteristicsLCMS> body;
  body.setParameters(*calibrationSet);
  LCMSMap out;
  CalibrationCharacteristicsLCMS record;
  try {
    body.process(in, ICalibrationTransformatorConstPtr(in.getColumn<Trafo>().front()), out, record);
  } catch (qarn::mavo::ProcessingEvent const&) {
  }
  return out;
}

/// The transformation map has one entry per spectrum (distinct retention times), each the
/// transformation of that spectrum in `map`.
void expectMapOfTransformations(TransformationMap const& trafos, LCMSMap const& map) {
  ASSERT_EQ(trafos.size(), map.size());
  for (std::size_t r = 0; r < map.size(); ++r) {
    auto const row = map.getRow(r);
    auto const it = trafos.find(static_cast<double>(row.get<qarn::algorithm::tags::RT>()));
    ASSERT_NE(it, trafos.end()) << r;
    EXPECT_EQ(it->second.get(), row.get<Trafo>().get()) << r;
  }
}

/// Equal spectra (retention times, ids, peaks) whose transformations give the same m/z.
void expectSameSpectra(LCMSMap const& a, LCMSMap const& b) {
  namespace tags = qarn::algorithm::tags;
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a.getColumn<tags::RT>(), b.getColumn<tags::RT>());
  EXPECT_EQ(a.getColumn<tags::SpectrumId>(), b.getColumn<tags::SpectrumId>());
  EXPECT_TRUE(a.getColumn<tags::Peaklist>() == b.getColumn<tags::Peaklist>());
  for (std::size_t r = 0; r < a.size(); ++r)
    for (double const index : {1e4, 5e4, 2e5}) EXPECT_EQ(a.getColumn<Trafo>()[r]->DIndexToMass(index), b.getColumn<Trafo>()[r]->DIndexToMass(index));
}

double ppm(double measured, double mass) { return (measured - mass) / mass * 1e6; }

std::size_t countWith(std::vector<std::string> const& events, std::string const& part) {
  return static_cast<std::size_t>(
      std::count_if(events.begin(), events.end(), [&](std::string const& e) { return e.find(part) != std::string::npos; }));
}

TEST(MassRecalibrationWorkflow, GraphNodesPoliciesAndParameters) {
  Harness h({});
  std::vector<std::string> names;
  for (Node* child : h.workflow->getChildNodes()) names.push_back(child->getNodeName());
  for (char const* expected : {"EntryTimeRecorder", "ExitTimeRecorder", "Calibration", "LockMassSwitch", "LockMassCalibration",
                               "WrapTrafos", "PackageDiagnostics", "PackageDiagnosticsWithLockMass"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  EXPECT_EQ(names.size(), 13u);  // with two splits and three joins

  // Only "Calibration" declares events; all but the group-id mismatch go on.
  std::set<std::string> const events = h.workflow->getEventList();
  EXPECT_EQ(events.size(), 6u);
  for (char const* name : {"NoReferenceMZLists", "CalibrantSpectraRTWindowInvalid", "NotEnoughCalibrants",
                           "CalibrationNotPossibleForNumericalReasons", "TemperatureCompensationNotPossible"})
    EXPECT_EQ(h.workflow->getEventPolicy(std::string("Calibration.") + name), EventPolicy::Continue) << name;
  EXPECT_EQ(h.workflow->getEventPolicy("Calibration.ReferenceMZListsGroupIDMismatch"), EventPolicy::AbortWorkflow);

  // Parameters under the node names; none of the sub-workflow's own.
  ParameterSet const definition = h.workflow->getParameterDefinition();
  EXPECT_TRUE(definition.getParameterObject("LockMassSwitch.enable")->isRequired());
  EXPECT_NE(definition.getParameterObject("Calibration.refMZ"), nullptr);
  EXPECT_NE(definition.getParameterObject("LockMassCalibration.coverageThreshold"), nullptr);
}

TEST(MassRecalibrationWorkflow, LockMassOffKeepsTheRecalibratedMap) {
  LCMSMap const in = makeMap({});
  Harness h({in});
  std::vector<std::string> const events = h.run(false);
  auto const items = h.out->items();
  ASSERT_EQ(items.size(), 1u);
  auto const& [map, diagnostics, trafos] = items[0].getData();
  EXPECT_TRUE(diagnostics->calibrationCharacteristics.successfulCalibration);
  EXPECT_FALSE(diagnostics->lockMassDiagnostics);
  expectSameSpectra(*map, recalibratedDirectly(h, in));
  // The planted +2 ppm are gone.
  EXPECT_NEAR(ppm(nearestMz(*map, 10, referenceMasses()[3]), referenceMasses()[3]), 0.0, 0.5);
  expectMapOfTransformations(*trafos, *map);
  EXPECT_EQ(h.processedBy("LockMassCalibration"), 0u);
  EXPECT_EQ(h.processedBy("PackageDiagnosticsWithLockMass"), 0u);
  EXPECT_EQ(h.processedBy("PackageDiagnostics"), 1u);
  // The synthetic transformation carries no temperatures: that event goes on.
  EXPECT_EQ(events, std::vector<std::string>{"MassRecalibration.Calibration.TemperatureCompensationNotPossible"});
}

TEST(MassRecalibrationWorkflow, LockMassOnCorrectsEverySpectrumOrKeepsTheRecalibration) {
  struct Case {
    char const* name;
    std::size_t lockEvery;
    bool applied;
  } const cases[] = {{"found everywhere", 1, true}, {"found in every third spectrum", 3, false}};
  for (Case const& c : cases) {
    RunSpec spec;
    spec.lockEvery = c.lockEvery;
    LCMSMap const in = makeMap(spec);
    Harness h({in});
    h.run(true);
    auto const items = h.out->items();
    ASSERT_EQ(items.size(), 1u) << c.name;
    auto const& [map, diagnostics, trafos] = items[0].getData();
    EXPECT_TRUE(diagnostics->calibrationCharacteristics.successfulCalibration) << c.name;
    ASSERT_TRUE(diagnostics->lockMassDiagnostics) << c.name;
    EXPECT_EQ(diagnostics->lockMassDiagnostics->getSuccessfulCalibration(), c.applied) << c.name;
    EXPECT_EQ(diagnostics->lockMassDiagnostics->getLockMz(0), kLockMass) << c.name;
    expectMapOfTransformations(*trafos, *map);
    LCMSMap const recalibrated = recalibratedDirectly(h, in);
    if (c.applied) {
      // Every lock peak sits on the lock mass; the map of "Calibration" still had it about +3 ppm off.
      EXPECT_GT(ppm(nearestMz(recalibrated, 0, kLockMass), kLockMass), 2.0) << c.name;
      for (std::size_t r = 0; r < map->size(); ++r) EXPECT_NEAR(ppm(nearestMz(*map, r, kLockMass), kLockMass), 0.0, 0.5) << r;
    } else {
      expectSameSpectra(*map, recalibrated);
    }
    EXPECT_EQ(h.processedBy("LockMassCalibration"), 1u) << c.name;
    EXPECT_EQ(h.processedBy("PackageDiagnosticsWithLockMass"), 1u) << c.name;
  }
}

TEST(MassRecalibrationWorkflow, FailedCalibrationGoesOnWithTheInputAndRecordsTheEvent) {
  // Reference masses that the map does not hold: no calibrants. With the lock mass on, it is
  // never found often enough (threshold above 1), so that step keeps the transformations too.
  for (bool const lockMass : {false, true}) {
    LCMSMap const in = makeMap({});
    Harness h({in});
    std::vector<std::string> const events = h.run(lockMass, [](ParameterSet& p) {
      p.setParameterValue("MassRecalibration.Calibration.refMZ", DoubleLists{{300.5, 900.5, 1500.5}});
      p.setParameterValue("MassRecalibration.LockMassCalibration.coverageThreshold", 1.5);
    });
    auto const items = h.out->items();
    ASSERT_EQ(items.size(), 1u) << lockMass;
    auto const& [map, diagnostics, trafos] = items[0].getData();
    // Equal tables hold the same transformation objects.
    EXPECT_TRUE(*map == in) << lockMass;
    EXPECT_FALSE(diagnostics->calibrationCharacteristics.successfulCalibration);
    EXPECT_EQ(diagnostics->lockMassDiagnostics.has_value(), lockMass);
    expectMapOfTransformations(*trafos, in);
    EXPECT_EQ(events, std::vector<std::string>{"MassRecalibration.Calibration.NotEnoughCalibrants"}) << lockMass;
    EXPECT_FALSE(h.top.wasAborted());
  }
}

TEST(MassRecalibrationWorkflow, NoReferenceListsGoOnWithoutAnyEvent) {
  LCMSMap const in = makeMap({});
  Harness h({in});
  std::vector<std::string> const events =
      h.run(false, [](ParameterSet& p) { p.setParameterValue("MassRecalibration.Calibration.refMZ", DoubleLists{}); });
  auto const items = h.out->items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(*std::get<0>(items[0].getData()) == in);
  EXPECT_TRUE(events.empty());
}

TEST(MassRecalibrationWorkflow, GroupIdMismatchCancelsTheRunWithoutAnItem) {
  Harness h({makeMap({})});
  std::vector<std::string> const events = h.run(false, [](ParameterSet& p) {
    p.setParameterValue("MassRecalibration.Calibration.refMZGroupID", IntLists{{1, 2, 3}});
  });
  EXPECT_TRUE(h.out->items().empty());
  EXPECT_TRUE(h.top.wasAborted());
  EXPECT_EQ(countWith(events, "MassRecalibration.Calibration.ReferenceMZListsGroupIDMismatch"), 1u);
}

TEST(MassRecalibrationWorkflow, UnsetSwitchFailsConfigurationNamingTheKey) {
  Harness h({});
  ParameterSet const p = h.parameters(std::nullopt);
  try {
    h.top.setParameters(p);
    FAIL() << "configured without the lock-mass switch";
  } catch (std::exception const& e) {
    EXPECT_NE(std::string(e.what()).find("LockMassSwitch.enable"), std::string::npos) << e.what();
  }
}

TEST(MassRecalibrationWorkflow, MapsInFlightStayApart) {
  // Maps of different sizes, retention times and errors: each output's parts belong together.
  std::vector<LCMSMap> maps;
  for (std::size_t k = 0; k < 6; ++k) {
    RunSpec spec;
    spec.spectra = 20 + 3 * k;
    spec.firstRt = 100.f * static_cast<float>(k + 1);
    spec.firstId = 1000 * (k + 1);
    spec.referencePpm = 1.0 + static_cast<double>(k);
    spec.seed = 100 + k;
    maps.push_back(makeMap(spec));
  }
  for (bool const lockMass : {false, true}) {
    Harness h(maps);
    h.run(lockMass);
    auto const items = h.out->items();
    ASSERT_EQ(items.size(), maps.size()) << lockMass;
    std::set<std::size_t> seen;
    for (auto const& item : items) {
      auto const& [map, diagnostics, trafos] = item.getData();
      std::size_t const k = (map->getRow(0).get<qarn::algorithm::tags::SpectrumId>() / 1000) - 1;
      ASSERT_LT(k, maps.size());
      seen.insert(k);
      EXPECT_EQ(map->size(), maps[k].size());
      expectMapOfTransformations(*trafos, *map);
      EXPECT_EQ(diagnostics->lockMassDiagnostics.has_value(), lockMass);
      if (lockMass) {
        EXPECT_EQ(diagnostics->lockMassDiagnostics->getRetentionTimes().size(), maps[k].size());
      }
      // The characteristics are those of this map: its calibrants moved by its own planted error.
      auto const& c = diagnostics->calibrationCharacteristics;
      ASSERT_FALSE(c.oldPeakMz.empty());
      EXPECT_NEAR(ppm(c.oldPeakMz[0], c.refPeakMz[0]), 1.0 + static_cast<double>(k), 0.3) << k;
    }
    EXPECT_EQ(seen.size(), maps.size());
  }
}

}  // namespace
}  // namespace qarn::mavo_calibration
