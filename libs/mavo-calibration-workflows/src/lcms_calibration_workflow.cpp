/*
 * Wires the mass recalibration of one LC-MS map: calibration against reference masses, an optional
 * lock-mass step, and the packaging of map, diagnostics and transformations. A switch sends each
 * map either through the lock-mass calibration or straight on. Each path has its own closing join,
 * and both joins deliver the same three parts to the exit. The numbers given by the first split
 * tie the parts of a map together along either path.
 */
#include <mavo-calibration-workflows/lcms_calibration_workflow.hpp>
#include <mavo-calibration-workflows/package_calibration_diagnostics.hpp>
#include <mavo-calibration-workflows/package_calibration_diagnostics_with_lock_mass.hpp>

#include <lcms-calibration/calibration_characteristics_lcms.hpp>
#include <lcms-calibration/extract_trafos.hpp>
#include <lcms-calibration/lcms_calibration.hpp>
#include <lcms-calibration/lock_mass_calibration.hpp>
#include <lcms-calibration/lock_mass_calibration_switch.hpp>
#include <lcms-calibration/lock_mass_diagnostics.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/make_join_node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/router_node.hpp>
#include <mavo/nodes/split_node.hpp>

#include <type_traits>
#include <utility>

namespace qarn::mavo_calibration::lcms {

namespace {

using qarn::algorithm::CalibrationCharacteristicsLCMS;
using qarn::algorithm::LockMassDiagnostics;
using qarn::mavo::EventPolicy;
using qarn::mavo::ports_details::makeEdge;

/// The events of "Calibration" after which its output still goes on; the group-id mismatch
/// keeps the default (cancel the run).
constexpr char const* kContinueEvents[] = {"NoReferenceMZLists", "CalibrantSpectraRTWindowInvalid", "NotEnoughCalibrants",
                                           "CalibrationNotPossibleForNumericalReasons", "TemperatureCompensationNotPossible"};

}  // namespace

template <class LCMSIn, class LCMSOut>
LcmsCalibrationWorkflow<LCMSIn, LCMSOut>::LcmsCalibrationWorkflow(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow,
                                                                  std::string const& name)
    : base_type(topLevelWorkflow, name) {
  using namespace qarn::mavo;
  using Map = boost::mpl::vector<LCMSOut>;
  using CalibrationNode = AlgorithmNode<qarn::algorithm::LCMSCalibration<LCMSIn, LCMSOut, CalibrationCharacteristicsLCMS>>;
  using FirstSplit = SplitNode<Map, boost::mpl::vector<CalibrationCharacteristicsLCMS>>;
  using Switch = RouterNode<qarn::algorithm::LockMassCalibrationSwitch<Map>>;
  using LockMassNode = AlgorithmNode<qarn::algorithm::SingleLockMassCalibration<LCMSOut, LCMSOut>>;
  using SecondSplit = SplitNode<Map, boost::mpl::vector<LockMassDiagnostics>>;
  using WrapTrafos = AlgorithmNode<qarn::algorithm::ExtractTrafos<LCMSOut>>;
  using Package = AlgorithmNode<PackageCalibrationDiagnostics>;
  using DiagnosticsJoin = JoinNode<TagMatching, boost::mpl::vector<CalibrationCharacteristicsLCMS>,
                                   boost::mpl::vector<LockMassDiagnostics>>;
  using PackageWithLockMass = AlgorithmNode<PackageCalibrationDiagnosticsWithLockMass>;
  // The surrounding workflow splits off a TransformationMap from this one's output; a different
  // map type in the extraction is reported here and not deep inside the node templates.
  static_assert(std::is_same_v<typename qarn::algorithm::ExtractTrafos<LCMSOut>::TrafoMap, TransformationMap>,
                "the transformation map of the extraction is the workflow's");

  auto& calibration = addNewChild<CalibrationNode>(*this, "Calibration");
  makeEdge<0, 0>(this->entryTimeRecorder, &calibration);
  // For these events the map goes on through the graph even though its recalibration may not have
  // succeeded. Later steps therefore have to look at the success flag in the characteristics.
  for (char const* event : kContinueEvents) calibration.setEventPolicy(event, EventPolicy::Continue);
  // Only the calibration node reports progress, so it carries the full weight.
  this->addProgressNode(calibration, 1.0);

  auto& firstSplit = addNewChild<FirstSplit>(*this);
  // Port 0 of the split is the calibrated map, port 1 its characteristics.
  makeEdge<0, 0>(&calibration, &firstSplit);

  auto& lockMassSwitch = addNewChild<Switch>(*this, "LockMassSwitch");
  makeEdge<0, 0>(&firstSplit, &lockMassSwitch);

  auto& lockMass = addNewChild<LockMassNode>(*this, "LockMassCalibration");
  // Port 1 of the switch leads to the lock-mass calibration; port 0 goes directly to the
  // extraction of the transformations and to the direct result.
  makeEdge<1, 0>(&lockMassSwitch, &lockMass);

  auto& secondSplit = addNewChild<SecondSplit>(*this);
  makeEdge<0, 0>(&lockMass, &secondSplit);

  auto& wrapTrafos = addNewChild<WrapTrafos>(*this, "WrapTrafos");
  // Both paths share this node through the same input port. A map arrives by one edge only, so its
  // transformations are extracted once, and after the lock-mass step if there was one.
  makeEdge<0, 0>(&secondSplit, &wrapTrafos);
  makeEdge<0, 0>(&lockMassSwitch, &wrapTrafos);

  auto& package = addNewChild<Package>(*this, "PackageDiagnostics");
  // The characteristics come from the first split, ahead of the switch, so this node runs for maps
  // on the lock-mass path too. Its output then simply finds no partner in the direct join.
  makeEdge<1, 0>(&firstSplit, &package);

  // Every join is keyed by the first split's numbers: all parts of one map carry them.
  // The lock-mass switch sends each map down one of two paths; the joins that close them hold
  // the other path's items unmatched in every run, by design.
  auto& diagnosticsJoin = addNewChild<DiagnosticsJoin>(*this, static_cast<ItemNumberer&>(firstSplit));
  // Marks the join as one where leftover items are expected. For a map on the direct path the
  // characteristics arrive here, but no lock-mass diagnostics follow.
  diagnosticsJoin.setOnAlternativePath(true);
  makeEdge<1, 0>(&firstSplit, &diagnosticsJoin);
  makeEdge<1, 1>(&secondSplit, &diagnosticsJoin);

  auto& packageWithLockMass = addNewChild<PackageWithLockMass>(*this, "PackageDiagnosticsWithLockMass");
  makeEdge<0, 0>(&diagnosticsJoin, &packageWithLockMass);

  // Delivers map, diagnostics and transformations in that order. The map comes from the second
  // split, so it is the one the lock-mass step produced.
  auto lockMassResult = join_split::makeJoinNode<0, 0, 0>(this->getTopLevelWorkflow(), firstSplit,
                                                          std::index_sequence<0, 1, 2>{}, secondSplit, packageWithLockMass,
                                                          wrapTrafos);
  // The reference is taken before the pointer is moved into addChild; afterwards lockMassResult is
  // empty, while the node itself lives on as a child.
  auto& lockMassResultJoin = *lockMassResult;
  lockMassResultJoin.setOnAlternativePath(true);
  this->addChild(std::move(lockMassResult));

  // The counterpart for maps that skip the lock mass, with the map taken from the switch. If map 7
  // went to the lock mass, its package and transformations still arrive here, but map 7 itself
  // doesn't, so this join emits nothing for it.
  auto directResult = join_split::makeJoinNode<0, 0, 0>(this->getTopLevelWorkflow(), firstSplit,
                                                        std::index_sequence<0, 1, 2>{}, lockMassSwitch, package, wrapTrafos);
  auto& directResultJoin = *directResult;
  directResultJoin.setOnAlternativePath(true);
  this->addChild(std::move(directResult));

  // Each map completes just one of the two joins, so the exit receives it once.
  makeEdge<0, 0>(&lockMassResultJoin, this->exitTimeRecorder);
  makeEdge<0, 0>(&directResultJoin, this->exitTimeRecorder);
}

template <class LCMSIn, class LCMSOut>
LcmsCalibrationWorkflow<LCMSIn, LCMSOut>::~LcmsCalibrationWorkflow() = default;

// Other combinations of input and output map need their own line here, because the constructor is
// defined in this source file.
template class LcmsCalibrationWorkflow<qarn::algorithm::LCMSMap, qarn::algorithm::LCMSMap>;

}  // namespace qarn::mavo_calibration::lcms
