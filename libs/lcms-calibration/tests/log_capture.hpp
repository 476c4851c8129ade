#pragma once

#include <qarn/test_support/log_capture.hpp>

namespace qarn::algorithm::test {

using qarn::test_support::capturedLog;

}  // namespace qarn::algorithm::test
