#pragma once

// Every constants factory family of the calibration library.

#include <calibration-core/factories/ftms_constants_factory.hpp>
#include <calibration-core/factories/halvery_constants_factory.hpp>
#include <calibration-core/factories/linear_constants_factory.hpp>
#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
