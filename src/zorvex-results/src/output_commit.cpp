/*
 * Moves several finished output files into place as one commit and cleans up after runs that broke
 * off. A commit writes a journal, links each older file to a backup name, moves the new files in
 * and then removes the journal. That removal is the turning point: while a complete journal
 * exists, undo() works from its entries and the backups; once it is gone, the new files count and
 * the backups are leftovers. The same undo() serves a failure inside commitOutputFiles and a later
 * call of recoverOutputFiles, which finds everything by file name alone.
 */
#include <zorvex/output_commit.hpp>

#include <zorvex/temporary_output_file.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <qarn/sys/write_all.hpp>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace qarn::zvx {

namespace fs = boost::filesystem;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

// A journal holds this head line, one line per output with "older" or "none", a tab and the file
// name, and the end line. readJournal needs both the head and the end to accept it, which is how a
// half-written journal is told from a complete one.
constexpr std::string_view kJournalHead = "zvx output commit 1";
constexpr std::string_view kJournalEnd = "end";
constexpr std::string_view kOlder = "older";
constexpr std::string_view kNone = "none";
/// Every companion a leftover may have; the ".features" files are SQLite databases.
char const* const kCompanions[] = {"-wal", "-shm", "-journal"};
constexpr std::size_t kTokenLength = 14;  // "xxxx-xxxx-xxxx"
constexpr int kCreateAttempts = 16;

qarn::logging::Logger commitLogger() { return qarn::logging::Logger::getLogger("qarn.zvx.OutputCommit"); }

// Symbolic links are not followed, so a dangling link still counts as something standing under the
// name.
bool present(std::string const& path) { return fs::exists(fs::symlink_status(fs::path(path))); }

void removeIfPresent(std::string const& path) {
  if (present(path)) fs::remove(fs::path(path));
}

/// Whether both names are links of one file (neither followed when it is a symbolic link).
bool sameFile(std::string const& a, std::string const& b) {
  struct stat sa {};
  struct stat sb {};
  // A missing name gives false. In undo() a missing output therefore counts as replaced, and the
  // backup is moved back to it.
  if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isToken(std::string_view text) {
  if (text.size() != kTokenLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char const c = text[i];
    // Dashes stand at positions 4 and 9, lower-case hex digits elsewhere, as in "12ab-34cd-56ef".
    // This must match the pattern writeJournal draws from.
    bool const ok = (i == 4 || i == 9) ? c == '-' : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (!ok) return false;
  }
  return true;
}

// "out/a.features" with token "12ab-34cd-56ef" gives "out/a.features.12ab-34cd-56ef.bak". The
// backup lies in the output's own directory, as a hard link needs the same file system, and
// parseLeftover recognises this form.
std::string backupName(std::string const& outputName, std::string const& token) { return outputName + "." + token + ".bak"; }

/// One output of a commit: its full name and whether an older file stood under it.
struct Entry {
  std::string outputName;
  bool older = false;
};

/// Puts the outputs of a commit with this token back as they were before it (see
/// commitOutputFiles). Idempotent: a second call after a completed or interrupted one finishes
/// the work. Returns the number of names changed; file-system errors pass on.
std::size_t undo(std::vector<Entry> const& entries, std::string const& token, qarn::logging::Logger& logger) {
  std::size_t changed = 0;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    std::string const& output = it->outputName;
    if (!it->older) {
      // Nothing stood here before the commit: whatever stands here now is the new file.
      if (present(output)) {
        fs::remove(fs::path(output));
        ++changed;
        LoggerStream(logger, Level::WARN) << "Removed '" << output << "': it was written by a run that did not complete";
      }
      for (char const* suffix : kCompanions) removeIfPresent(output + suffix);
      continue;
    }
    std::string const backup = backupName(output, token);
    if (!present(backup)) continue;  // not yet kept aside, or already restored
    // Until its rename the output is the older file itself, and the backup only a second link.
    bool const replaced = !sameFile(backup, output);
    if (replaced) {
      // The new file's companions must go before the older file returns, or SQLite could pair the
      // older database with a log that belongs to the new one.
      for (char const* suffix : kCompanions) removeIfPresent(output + suffix);
      fs::rename(fs::path(backup), fs::path(output));
      ++changed;
      LoggerStream(logger, Level::WARN) << "Restored the older file '" << output
                                        << "': a run that did not complete had replaced it";
    } else {
      // Both names are links of one file here. A POSIX rename between such links does nothing and
      // would leave the backup behind, so it is removed instead.
      fs::remove(fs::path(backup));
    }
    for (char const* suffix : kCompanions) {
      std::string const companion = backup + suffix;
      if (!present(companion)) continue;
      // After a replacement the output's companions were removed above, so the kept ones move
      // back. Without one, a companion still in place stays and only its extra link goes; a
      // missing one is put back.
      if (replaced || !present(output + suffix)) {
        fs::rename(fs::path(companion), fs::path(output + suffix));
      } else {
        fs::remove(fs::path(companion));
      }
    }
  }
  return changed;
}

/// A file name on one journal line: backslashes and line breaks escaped.
std::string escaped(std::string const& name) {
  std::string text;
  for (char const c : name) {
    // The backslash is escaped too, so that a name containing a backslash followed by "n" is not
    // read back as a line break.
    if (c == '\\') {
      text += "\\\\";
    } else if (c == '\n') {
      text += "\\n";
    } else {
      text += c;
    }
  }
  return text;
}

/// The name escaped() wrote; nothing for a malformed text.
std::optional<std::string> unescaped(std::string const& text) {
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      name += text[i];
      continue;
    }
    // A backslash at the very end has nothing to escape, so the text is malformed.
    if (++i == text.size()) return std::nullopt;
    if (text[i] == '\\') {
      name += '\\';
    } else if (text[i] == 'n') {
      name += '\n';
    } else {
      return std::nullopt;
    }
  }
  return name;
}

/// The journal's text: the plan of the commit.
std::string journalText(std::vector<Entry> const& entries) {
  std::string text(kJournalHead);
  text += "\n";
  for (auto const& entry : entries) {
    // Only the file name is stored; readJournal joins it to the directory in which the journal was
    // found. A tab within the name does no harm, because the reader splits at the first tab and
    // neither kind contains one.
    text += std::string(entry.older ? kOlder : kNone) + "\t" + escaped(fs::path(entry.outputName).filename().string()) + "\n";
  }
  text += std::string(kJournalEnd) + "\n";
  return text;
}

/// Writes the journal beside `firstOutput` under a fresh token; returns {journal, token}.
std::pair<std::string, std::string> writeJournal(std::string const& firstOutput, std::string const& text) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string const token = fs::unique_path("%%%%-%%%%-%%%%").string();
    std::string const journal = firstOutput + "." + token + ".commit";
    // O_EXCL makes creation fail when the name exists, so another commit's journal is never
    // overwritten. Only that case draws a new token; other errors throw at once.
    int const fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      QARN_THROW(std::runtime_error("Couldn't create the commit journal '" + journal + "': " + std::strerror(errno)));
    }
    int error = qarn::sys::writeAll(fd, text);
    // A write error may surface only at close, so its result counts too, unless an earlier error
    // is already held.
    if (::close(fd) != 0 && error == 0) error = errno;
    // A journal that could not be written in full is removed before the throw; at this stage no
    // output has been touched.
    if (error != 0) {
      ::unlink(journal.c_str());
      QARN_THROW(std::runtime_error("Couldn't write the commit journal '" + journal + "': " + std::strerror(error)));
    }
    return {journal, token};
  }
  QARN_THROW(std::runtime_error("Couldn't create a commit journal beside '" + firstOutput + "': every name drawn was taken"));
}

/// A name of the forms "<base>.<token>.<kind>[<companion>]" with a base of `bases`.
struct Leftover {
  std::string base;
  std::string token;
  std::string kind;  // "tmp", "bak" or "commit"
  bool companion = false;
};

// Takes the name apart from its end. "a.features.12ab-34cd-56ef.bak-wal" first loses "-wal" and
// sets companion; the last dot, at 25, then gives kind "bak", the 14 characters before it give the
// token, and the dot at 10 ends the base "a.features". Names that don't fit, or whose base is not
// in `bases`, yield nothing, so unrelated files are left alone.
std::optional<Leftover> parseLeftover(std::string name, std::set<std::string> const& bases) {
  Leftover found;
  for (char const* suffix : kCompanions) {
    std::size_t const n = std::strlen(suffix);
    if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) {
      name.resize(name.size() - n);
      found.companion = true;
      break;
    }
  }
  std::size_t const dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  found.kind = name.substr(dot + 1);
  // A journal has no companions, so a "commit" name with a companion suffix is not a leftover.
  if (found.kind != "tmp" && found.kind != "bak" && !(found.kind == "commit" && !found.companion)) return std::nullopt;
  // The dot must be at 16 or later: a base of at least one character, a dot and the 14 characters
  // of the token come before it. This also keeps the index below from wrapping around.
  if (dot < kTokenLength + 2 || name[dot - kTokenLength - 1] != '.') return std::nullopt;
  found.token = name.substr(dot - kTokenLength, kTokenLength);
  if (!isToken(found.token)) return std::nullopt;
  found.base = name.substr(0, dot - kTokenLength - 1);
  if (bases.count(found.base) == 0) return std::nullopt;
  return found;
}

// The names are collected before the caller removes or renames anything, so the directory is not
// changed while it is being iterated. Sorting gives a fixed order.
std::vector<std::string> namesIn(std::string const& directory) {
  std::vector<std::string> names;
  for (auto const& entry : fs::directory_iterator(fs::path(directory))) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

/// The entries of a complete journal whose outputs are among `bases`; none for an incomplete one
/// (written before anything else of its commit, so nothing else happened).
std::vector<Entry> readJournal(std::string const& journal, std::string const& directory,
                               std::set<std::string> const& bases, qarn::logging::Logger& logger) {
  std::ifstream in(journal, std::ios::binary);
  if (!in) QARN_THROW(std::runtime_error("Couldn't read the commit journal '" + journal + "'"));
  std::string line;
  if (!std::getline(in, line) || line != kJournalHead) return {};
  std::vector<Entry> entries;
  while (std::getline(in, line)) {
    // Only the end line makes the entries valid; running out of lines before it returns none.
    if (line == kJournalEnd) return entries;
    std::size_t const tab = line.find('\t');
    if (tab == std::string::npos) return {};
    std::string const kind = line.substr(0, tab);
    std::optional<std::string> const name = unescaped(line.substr(tab + 1));
    // A name with a slash is refused, so that an entry can only mean a file in the journal's own
    // directory.
    if ((kind != kOlder && kind != kNone) || !name || name->empty() || name->find('/') != std::string::npos) return {};
    std::string const& base = *name;
    if (bases.count(base) == 0) {
      LoggerStream(logger, Level::WARN) << "The commit journal '" << journal << "' names '" << base
                                        << "', which this run does not write; it is left as it is";
      continue;
    }
    entries.push_back({(fs::path(directory) / base).string(), kind == kOlder});
  }
  return {};
}

}  // namespace

char const* toString(OutputCommitStep step) {
  switch (step) {
    case OutputCommitStep::JournalWritten: return "journal written";
    case OutputCommitStep::BackupMade: return "backup made";
    case OutputCommitStep::Renamed: return "renamed";
    case OutputCommitStep::Committed: return "committed";
    case OutputCommitStep::Finished: return "finished";
    case OutputCommitStep::Undone: return "undone";
  }
  return "unknown";
}

// Commits the files in four steps: journal, backups, renames, removal of the journal. It throws
// when the names don't fit together, a step fails or a stop is requested in time; after the
// journal is written, failures of these steps go through `fail`, which undoes the work first. Both
// callbacks may be empty.
void commitOutputFiles(std::vector<TemporaryOutputFile*> const& files, std::function<bool()> const& stopRequested,
                       OutputCommitObserver const& observer) {
  if (files.empty()) return;
  auto logger = commitLogger();
  auto notify = [&observer](OutputCommitStep step, std::string const& output) {
    if (observer) observer(step, output);
  };
  auto stopped = [&stopRequested] { return stopRequested && stopRequested(); };
  std::string const stopText = "the run was stopped before its outputs were committed; the older files stay";

  fs::path const directory = fs::path(files.front()->outputName()).parent_path();
  std::set<std::string> names;
  std::vector<Entry> entries;
  for (TemporaryOutputFile const* file : files) {
    std::string const& output = file->outputName();
    // Directories are compared as written, so "out" and "./out" count as different. One shared
    // directory lets a single journal describe the outputs by file name.
    if (fs::path(output).parent_path() != directory || !names.insert(output).second) {
      QARN_THROW(std::logic_error("The outputs of one commit must be distinct names in one directory: '" + output + "'"));
    }
    // Whether an older file stands here is recorded before anything changes. undo() relies on it
    // to choose between restoring a backup and deleting the new file.
    entries.push_back({output, present(output)});
  }
  // Nothing has been written yet, so this stop needs no undoing.
  if (stopped()) QARN_THROW(std::runtime_error(stopText));

  // The journal must be complete before the first link or rename, otherwise a later run could not
  // tell what to put back.
  std::pair<std::string, std::string> const written = writeJournal(files.front()->outputName(), journalText(entries));
  std::string const& journal = written.first;
  std::string const& token = written.second;
  notify(OutputCommitStep::JournalWritten, journal);
  LoggerStream(logger, Level::DEBUG) << "Committing " << files.size() << " output files (journal '" << journal << "')";

  // Undoes steps 2 and 3 and removes the journal, then throws `failure`. When the undoing fails,
  // the journal stays for the next recovery.
  auto fail = [&](std::string const& failure) {
    try {
      undo(entries, token, logger);
      notify(OutputCommitStep::Undone, journal);
      // The journal goes only after undo() has succeeded. If it went first and the undoing broke
      // off, recovery would take the backups for leftovers and delete them.
      fs::remove(fs::path(journal));
    } catch (std::exception const& e) {
      LoggerStream(logger, Level::ERROR) << "Couldn't undo the commit of journal '" << journal << "' (" << e.what()
                                         << "); the next run restores the older files";
    }
    QARN_THROW(std::runtime_error(failure));
  };

  // Hard links keep the older content without copying it, and the output name stays filled until
  // the new file is moved in. Outputs that had no older file need no backup.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!entries[i].older) continue;
    std::string const& output = entries[i].outputName;
    std::string const backup = backupName(output, token);
    // The main file is linked before its companions, because undo() skips an output whose main
    // backup is missing and would then pass over companion links already made.
    std::vector<std::pair<std::string, std::string>> links{{output, backup}};
    for (std::string const& suffix : files[i]->companionSuffixes()) {
      if (present(output + suffix)) links.emplace_back(output + suffix, backup + suffix);
    }
    for (auto const& [from, to] : links) {
      if (::link(from.c_str(), to.c_str()) != 0) {
        fail("Couldn't keep the older file '" + from + "' as '" + to + "' while committing: " + std::strerror(errno));
      }
    }
    notify(OutputCommitStep::BackupMade, output);
  }

  for (TemporaryOutputFile* file : files) {
    try {
      file->commit();
    } catch (std::exception const& e) {
      fail("Couldn't move the finished file '" + file->temporaryName() + "' to '" + file->outputName() + "': " + e.what());
    }
    notify(OutputCommitStep::Renamed, file->outputName());
  }

  // Last chance to stop: the new files are in place, but the journal still allows the older ones
  // to come back.
  if (stopped()) fail(stopText);
  // This one removal commits all outputs together. If it fails, the journal still stands and the
  // renames are undone.
  if (::unlink(journal.c_str()) != 0) {
    fail("Couldn't remove the commit journal '" + journal + "': " + std::strerror(errno));
  }
  notify(OutputCommitStep::Committed, std::string());

  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!entries[i].older) continue;
    std::string const backup = backupName(entries[i].outputName, token);
    // The commit already holds, so a failure here is logged and not thrown. Recovery later finds
    // the backup without a journal and removes it.
    try {
      removeIfPresent(backup);
      for (char const* suffix : kCompanions) removeIfPresent(backup + suffix);
    } catch (std::exception const& e) {
      LoggerStream(logger, Level::ERROR) << "Couldn't remove the older file kept as '" << backup
                                         << "'; the next run removes it: " << e.what();
    }
  }
  notify(OutputCommitStep::Finished, std::string());
}

// Undoes commits that broke off and removes leftover temporary files and backups of the given
// outputs; returns the number of changes. Any journal found is taken for an unfinished commit, so
// this must not run while another commit of the same outputs is under way. Leftovers are found
// only for names passed in, including the first output, after which the journal is named.
std::size_t recoverOutputFiles(std::vector<std::string> const& outputNames) {
  auto logger = commitLogger();
  std::map<std::string, std::set<std::string>> basesByDirectory;
  for (std::string const& name : outputNames) {
    fs::path const path(name);
    basesByDirectory[path.parent_path().string()].insert(path.filename().string());
  }
  std::size_t changed = 0;
  for (auto const& [directoryText, bases] : basesByDirectory) {
    // A bare file name has an empty parent path, which stands for the current directory.
    std::string const directory = directoryText.empty() ? std::string(".") : directoryText;
    boost::system::error_code ec;
    // A directory that doesn't exist or can't be examined is skipped without an error.
    if (!fs::is_directory(fs::path(directory), ec)) continue;
    try {
      // Journals first: their backups restore older files.
      for (std::string const& name : namesIn(directory)) {
        auto const leftover = parseLeftover(name, bases);
        if (!leftover || leftover->kind != "commit") continue;
        std::string const journal = (fs::path(directory) / name).string();
        // An incomplete journal gives no entries, so undo() changes nothing and just the journal
        // is removed. If undo() throws, the journal stays for another attempt.
        changed += undo(readJournal(journal, directory, bases, logger), leftover->token, logger);
        fs::remove(fs::path(journal));
        ++changed;
        LoggerStream(logger, Level::WARN) << "Removed the commit journal '" << journal << "' of a run that did not complete";
      }
      // The directory is listed again because the first pass renamed and removed files. Backups
      // still found now are deleted, not restored, which is why the journals had to be handled
      // first.
      for (std::string const& name : namesIn(directory)) {
        auto const leftover = parseLeftover(name, bases);
        if (!leftover || leftover->kind == "commit") continue;
        fs::remove(fs::path(directory) / name);
        ++changed;
        LoggerStream(logger, Level::WARN) << "Removed '" << (fs::path(directory) / name).string() << "': "
                                          << (leftover->kind == "tmp" ? "a temporary file" : "the backup of an older file")
                                          << " of a run that did not complete";
      }
    } catch (fs::filesystem_error const& e) {
      QARN_THROW(std::runtime_error("Couldn't clean up after an earlier run that did not complete in '" + directory +
                                    "': " + e.what()));
    }
  }
  return changed;
}

}  // namespace qarn::zvx
