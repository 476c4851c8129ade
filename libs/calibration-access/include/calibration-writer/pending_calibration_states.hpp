#pragma once

#include <cstddef>
#include <string>

// Calibration states that belong to a run which has not completed yet.
//
// A run writes its new calibration state in a transaction of its own, during the run, because the
// run reads its data through that state. The state is one of the run's outputs all the same: it
// must not outlive a run that does not complete. So before the state's commit, a marker file
// "calibration.sqlite.<key>.pending" beside the database names it (with what is needed to put the
// database back as it was: whether the file was made for this state, and the value of the state
// sequence before it). When the run completes, the markers go and the states stay
// (keepPendingCalibrationStates); when it fails or is stopped, the states named go with them
// (discardPendingCalibrationStates), and the next run on the acquisition does the same first
// thing, for a run that was killed before it could. The database layout is untouched. A marker
// keeps room on the disk beyond its text (allocated, not written), freed before its state is
// removed, so that a run that failed on a full disk can still take its state back.
namespace qarn::io::calibration {

/// Writes the marker of the state `key` of `calibrationFile` (call while the writer holds the
/// state's transaction, before its commit). `createdFile`: the writer made the file for this
/// state. Throws when the marker cannot be written (the state must then not be committed).
/// Returns the marker's path.
std::string markCalibrationStatePending(std::string const& calibrationFile, std::string const& key, bool createdFile);
/// Removes every state named by a marker in `directory` from its calibration database, puts the
/// state sequence back, removes a database file that was made for such a state and holds no
/// other, then the markers. A marker that notes a commit of its run's result files whose journal
/// is gone (notePendingCalibrationStatesCommitting) names a state of committed results: that
/// state stays and only its marker goes. Returns the number of states removed. Throws when the
/// database cannot be changed (the marker then stays for the next run), naming the file.
std::size_t discardPendingCalibrationStates(std::string const& directory);
/// Notes in every marker in `directory` that the run's result files are being committed with the
/// journal `journal` (its path; call once the journal stands, before any result file is moved).
/// From then on one record decides both: while the journal stands, the commit is undone and the
/// states are discarded; once it is gone, the results and the states stay. The marker's four
/// lines are kept; the note is a fifth. Throws naming the marker when one cannot be written.
void notePendingCalibrationStatesCommitting(std::string const& directory, std::string const& journal);
/// Leaves no companion beside the calibration database of `directory` that a run which met an
/// error left: checkpoints its write-ahead log (the last connection's close then removes the log
/// and its shared memory), and removes an empty log and its shared memory that no connection
/// uses. Never throws.
void closeCalibrationDatabase(std::string const& directory);
/// Removes the markers in `directory`: their states are part of a completed run and stay.
/// Returns the number of markers removed.
std::size_t keepPendingCalibrationStates(std::string const& directory);

}  // namespace qarn::io::calibration
