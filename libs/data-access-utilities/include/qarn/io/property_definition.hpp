#pragma once

#include <string>

namespace qarn::io {

/// One declared property. Type codes: 0 int, 1 double, 2 string, 10 int array, 11 double array,
/// 12 string array; any other code is unknown. SQL NULL texts are loaded as empty texts.
struct PropertyDefinition {
  int type = 0;
  std::string permanentName;
  std::string displayGroupName;
  std::string displayName;
  std::string displayValueText;
  std::string displayFormat;
  std::string displayDimension;
};

}  // namespace qarn::io
