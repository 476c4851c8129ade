#pragma once

namespace qarn::logging {

/// Severity levels, in severity order: a statement of level L passes a threshold T when L >= T.
struct Level {
  enum type { TRACE = 0, DEBUG = 1, INFO = 2, WARN = 3, ERROR = 4, FATAL = 5 };
};

}  // namespace qarn::logging
