#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qarn::zvx {

class TemporaryOutputFile;

/// The points of commitOutputFiles that an observer hears about, in order.
enum class OutputCommitStep {
  /// The commit's journal stands beside the first output (the step names the journal); no output
  /// name has changed yet.
  JournalWritten,
  /// The older file of this output (and its companions) has a second name, its backup.
  BackupMade,
  /// The new file of this output stands under the output name.
  Renamed,
  /// Every new file stands under its name and the journal is gone: the commit is final.
  Committed,
  /// The backups are removed; nothing of the commit is left beside the outputs.
  Finished,
  /// Only after a failure in steps 1 to 4: the outputs are as before the commit, and the journal
  /// (the step names it) is still there; it is removed right after.
  Undone,
};

/// The name of a step, as the log shows it.
char const* toString(OutputCommitStep step);

/// Called after each step with the output it concerns (empty for the steps of the whole set). An
/// exception from the observer leaves the commit where it is, as a process killed at that point
/// would (the journal stays for the next recovery), and passes on.
using OutputCommitObserver = std::function<void(OutputCommitStep step, std::string const& outputName)>;

/// Moves the finished files of one run from their temporary names to their output names, so
/// that a stop at any moment leaves, after recoverOutputFiles, either every older file as it was
/// or every new one, never a mix. All files must lie in one directory. Names beside an output
/// `<name>`, with `<token>` four groups of four lowercase hexadecimal digits:
/// - `<name>.<token>.tmp` a new file being written (TemporaryOutputFile),
/// - `<first name>.<token>.commit` the journal of a commit: one line per output of the set, saying
///   whether an older file stood under its name, then "end",
/// - `<name>.<token>.bak` the older file during a commit (the journal's token).
///
/// The steps, and what a process killed after each leaves:
/// 1. The journal is written (created exclusively). Killed while writing: an incomplete journal,
///    nothing else changed; recovery removes it.
/// 2. Each older file and its companions get a hard link under the backup name; the output names
///    still show the older files. Recovery removes the links.
/// 3. Each new file is renamed over its output name (stale companions of the name go first; a
///    rename replaces atomically, so the name never shows nothing). Some outputs show new files;
///    recovery renames each backup back over its output and removes the new files that replaced
///    nothing.
/// 4. `stopRequested` is asked: when true the commit is undone as recovery would undo it and
///    fails. Otherwise the journal is removed: the commit is final. Killed before the removal, the
///    commit is undone by recovery; after it, the new set stays.
/// 5. The backups are removed. Killed before that, recovery removes them.
/// A failure in steps 1 to 4 undoes what was done (the temporary files that were not renamed are
/// left to their owners) and throws std::runtime_error naming the output and the reason; when
/// even the undoing fails, the journal stays, so the next recovery finishes it. A failure in step
/// 5 is only logged. The files are marked committed by their own commit().
void commitOutputFiles(std::vector<TemporaryOutputFile*> const& files, std::function<bool()> const& stopRequested,
                       OutputCommitObserver const& observer = {});

/// Mends what stopped runs left beside the given outputs, in this order: a complete journal
/// naming one of them is undone (older files restored from their backups, new files that replaced
/// nothing removed; outputs that the journal names but `outputNames` does not are left alone),
/// then the journal and every backup and temporary file of these outputs (with the "-wal", "-shm"
/// and "-journal" companions) are removed. Only names of the forms above are touched. Each change
/// is logged at WARN. Call it while no other run can write these outputs (under the directory's
/// lock). Returns the number of names it changed; throws std::runtime_error naming the file when
/// something cannot be restored or removed (the next recovery tries again).
std::size_t recoverOutputFiles(std::vector<std::string> const& outputNames);

}  // namespace qarn::zvx
