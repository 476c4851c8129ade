#pragma once

namespace qarn::io {

/// The two ways acquisition databases declare their typed settings.
enum class SchemaType {
  /// Older-format cache: definitions in SupportedVariables, values in the view Variables by spectrum.
  Variables = 1,
  /// Frame store: definitions in PropertyDefinitions, values in Properties by frame.
  Properties = 2
};

}  // namespace qarn::io
