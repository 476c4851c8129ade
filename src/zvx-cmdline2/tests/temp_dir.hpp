#pragma once

#include <qarn/test_support/temp_dir.hpp>

namespace zvx_test {

using qarn::test_support::readFile;
using qarn::test_support::writeFile;

/// A fresh folder for one test's configuration and log files.
class TempDir : public qarn::test_support::TempDir {
public:
  TempDir() : qarn::test_support::TempDir("zvx-entry") {}
};

}  // namespace zvx_test
