#pragma once

namespace qarn::logging {

/// Marks standard output as holding a line whose end is still to come (a program's
/// "Running workflow..." that its "  Done." completes). The next line that a console sink writes,
/// to standard output or standard error, first ends that line, so that no log line is glued
/// onto it on a terminal. The program must have flushed what it wrote before it calls this.
void openConsoleLine();

/// Clears the mark. True when the line is still open (no console sink has written since), so the
/// caller may complete it; false when a console sink has ended it already.
bool closeConsoleLine();

}  // namespace qarn::logging
