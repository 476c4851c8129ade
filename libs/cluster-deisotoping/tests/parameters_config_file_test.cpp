// Both records filled the way the program fills them: the node's keys as command-line options
// of the parameter tree, their values from a key=value configuration file.

#include <cluster-deisotoping/parameters/cluster_processing_params.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "parameter_test_support.hpp"

#include <parameters/parameter_set.hpp>
#include <qarn/logging/logger.hpp>
#include <zvx-cmdline2/cmdline2.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::capturedLog;
using test::readGolden;

TEST(ParametersFromConfigFile, EveryKeyOfAConfigurationFileReachesItsMember) {
  qarn::mavo::ParameterSet tree("LcmsClusterDeisotoping");
  DeisotopingParameters::getDef(tree, true);
  ClusterProcessingParams::getDef(tree, true);

  std::string const config = std::string(CLUSTER_DEISOTOPING_GOLDEN_DIR) + "/changed.config";
  std::vector<char const*> argv = {"zvx-cmdline2", "--ff", "4d", "--readconfig", config.c_str()};
  std::string const log = capturedLog([&] {
    qarn::zvx::ZorvexCmdLine2 cmd;
    cmd.processArgs(static_cast<int>(argv.size()), argv.data(), tree);
  });
  // Every line matched a key and every required key was given.
  EXPECT_EQ(log.find("does not match any command line parameter key"), std::string::npos) << log;
  EXPECT_EQ(log.find("required argument not set"), std::string::npos) << log;

  DeisotopingParameters deisotoping;
  auto logger = qarn::logging::Logger::getLogger("qarn.algorithm.LcmsClusterDeisotoping");
  deisotoping.set(tree, true, logger);
  ClusterProcessingParams processing;
  processing.set(tree, true);
  EXPECT_EQ(deisotoping.toString() + "\n", readGolden("deisotoping_changed.txt"));
  EXPECT_EQ(processing.toString() + "\n", readGolden("cluster_processing_changed.txt"));
  EXPECT_EQ(deisotoping.massToleranceUnit, MassToleranceUnit::ppm);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
