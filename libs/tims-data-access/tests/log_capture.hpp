#pragma once

#include <qarn/test_support/log_capture.hpp>

namespace tims_test {

using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;

}  // namespace tims_test
