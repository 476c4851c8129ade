#pragma once

// Every constants factory family of the calibration library.

#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
