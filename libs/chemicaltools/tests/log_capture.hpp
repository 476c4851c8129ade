#pragma once

#include <qarn/test_support/log_capture.hpp>

namespace qarn::algorithm::test {

using qarn::test_support::capturedLog;
using qarn::test_support::countOf;

}  // namespace qarn::algorithm::test
