#pragma once

#include <qarn/test_support/log_capture.hpp>

namespace data_format_test {

using qarn::test_support::capturedLog;

}  // namespace data_format_test
