/*
 * Copies files, links and directory trees under a set of option bits. `copy` looks at both ends,
 * refuses what it cannot handle and dispatches on the source's type; copyDirectory calls `copy`
 * again for its entries, and regular files end in copyFile unless a link is asked for. The work is
 * done in the forms with an error code, which stop at the first error and leave in place what was
 * already copied; the other forms wrap them and throw.
 */
#include <qarn/sys/filesystem.hpp>

#include <boost/filesystem/operations.hpp>
#include <boost/throw_exception.hpp>

#include <cerrno>

namespace qarn::sys {

namespace fs = boost::filesystem;

namespace {

boost::system::error_code generic(int value) {
  return boost::system::error_code(value, boost::system::generic_category());
}

// Devices, FIFOs, sockets and the like. A missing file and a failed status do not count, so a
// target that does not exist yet passes.
bool isOtherType(fs::file_type type) {
  return type != fs::regular_file && type != fs::directory_file && type != fs::symlink_file &&
         type != fs::file_not_found && type != fs::status_error;
}

// With `ofLink` a symbolic link is reported as itself, otherwise as what it points to.
fs::file_status statusOf(const fs::path& path, bool ofLink, boost::system::error_code& ec) {
  return ofLink ? fs::symlink_status(path, ec) : fs::status(path, ec);
}

void copyDirectory(const fs::path& from, const fs::path& to, fs::file_type targetType, copy_options options,
                   boost::system::error_code& ec) {
  if (targetType == fs::regular_file) {
    ec = generic(EEXIST);
    return;
  }
  if (hasOption(options, copy_options::create_symlinks)) {
    ec = generic(EISDIR);
    return;
  }
  // An existing directory is kept and merged into; only a missing one is created, and its parent
  // must exist.
  if (targetType == fs::file_not_found) {
    fs::create_directory(to, ec);
    if (ec) {
      return;
    }
  }
  ec.clear();
  const bool recursive = hasOption(options, copy_options::recursive);
  // Nothing would come of listing the entries: subdirectories are skipped without `recursive`, and
  // regular files are ignored under directories_only.
  if (!recursive && hasOption(options, copy_options::directories_only)) {
    return;
  }
  // The same choice as `sourceLink` in `copy`, so that both see an entry as the same type. A link
  // to a directory is skipped below when followed, but handed on as a link when copy_symlinks is
  // set.
  const bool linkItself =
      hasOption(options, copy_options::copy_symlinks) || hasOption(options, copy_options::skip_symlinks);
  fs::directory_iterator it(from, ec);
  if (ec) {
    return;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) {
      return;
    }
    const fs::path entry = it->path();
    if (!recursive) {
      const fs::file_status entryStatus = statusOf(entry, linkItself, ec);
      if (ec) {
        return;
      }
      if (fs::is_directory(entryStatus)) {
        continue;
      }
    }
    // Each entry keeps its name under the target: a/x goes to b/x when a is copied to b. The
    // options go along unchanged, so they hold for the whole tree.
    copy(entry, to / entry.filename(), options, ec);
    if (ec) {
      return;
    }
  }
  // A failed increment can leave the iterator at the end, which leaves the loop before the check
  // inside it runs.
  if (ec) {
    return;
  }
  ec.clear();
}

void copyRegularFile(const fs::path& from, const fs::path& to, fs::file_type targetType, copy_options options,
                     boost::system::error_code& ec) {
  ec.clear();
  // The order of these tests is the precedence: directories_only beats both kinds of link, and a
  // symbolic link beats a hard one.
  if (hasOption(options, copy_options::directories_only)) {
    return;
  }
  if (hasOption(options, copy_options::create_symlinks)) {
    // The link stores `from` as it was given, so a relative path is resolved from the directory of
    // the link.
    fs::create_symlink(from, to, ec);
  } else if (hasOption(options, copy_options::create_hard_links)) {
    fs::create_hard_link(from, to, ec);
  } else if (targetType == fs::directory_file) {
    // A file copied onto a directory goes into it under its own name.
    copyFile(from, to / from.filename(), options, ec);
  } else {
    copyFile(from, to, options, ec);
  }
}

}  // namespace

bool copyFile(const fs::path& from, const fs::path& to, copy_options options, boost::system::error_code& ec) {
  const fs::file_status source = fs::status(from, ec);
  if (ec) {
    return false;
  }
  if (!fs::is_regular_file(source)) {
    ec = generic(EOPNOTSUPP);
    return false;
  }
  // Kept apart from `ec` because a missing target also sets an error code, yet is the normal case
  // here; the type decides.
  boost::system::error_code targetEc;
  const fs::file_status target = fs::status(to, targetEc);
  const bool overwrite = hasOption(options, copy_options::overwrite_existing);
  if (target.type() != fs::file_not_found) {
    if (targetEc) {
      ec = targetEc;
      return false;
    }
    if (!fs::is_regular_file(target)) {
      ec = generic(EOPNOTSUPP);
      return false;
    }
    if (!overwrite) {
      ec = generic(EEXIST);
      return false;
    }
    // Two paths can name one file, through a link for instance, and overwriting it with itself
    // could destroy the contents.
    const bool same = fs::equivalent(from, to, ec);
    if (ec) {
      return false;
    }
    if (same) {
      ec = generic(EEXIST);
      return false;
    }
    if (hasOption(options, copy_options::skip_existing)) {
      ec.clear();
      return false;
    }
  }
  ec.clear();
  // Without overwriting, a target that appeared since the check above makes copy_file fail and is
  // not replaced.
  fs::copy_file(from, to, overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none, ec);
  return !ec;
}

bool copyFile(const fs::path& from, const fs::path& to, copy_options options) {
  boost::system::error_code ec;
  const bool copied = copyFile(from, to, options, ec);
  if (ec) {
    BOOST_THROW_EXCEPTION(fs::filesystem_error("qarn::sys::copyFile", from, to, ec));
  }
  return copied;
}

void copy(const fs::path& from, const fs::path& to, copy_options options, boost::system::error_code& ec) {
  // create_symlinks is missing here but present for the target: the source is then followed to
  // what it names, while an existing link at the target is seen as a link.
  const bool sourceLink =
      hasOption(options, copy_options::copy_symlinks) || hasOption(options, copy_options::skip_symlinks);
  const bool targetLink =
      hasOption(options, copy_options::create_symlinks) || hasOption(options, copy_options::skip_symlinks);
  const fs::file_status source = statusOf(from, sourceLink, ec);
  if (ec) {
    return;
  }
  boost::system::error_code targetEc;
  const fs::file_status target = statusOf(to, targetLink, targetEc);
  if (target.type() != fs::file_not_found) {
    if (targetEc) {
      ec = targetEc;
      return;
    }
    const bool same = fs::equivalent(from, to, ec);
    if (ec) {
      return;
    }
    // Refused before any type is considered, so a directory is not copied onto itself either.
    if (same) {
      ec = generic(EEXIST);
      return;
    }
  }
  if (isOtherType(source.type()) || isOtherType(target.type())) {
    ec = generic(EOPNOTSUPP);
    return;
  }
  switch (source.type()) {
    case fs::directory_file:
      copyDirectory(from, to, target.type(), options, ec);
      return;
    case fs::symlink_file:
      ec.clear();
      // A skipped link counts as success, with `ec` clear.
      if (hasOption(options, copy_options::skip_symlinks)) {
        return;
      }
      // A link is copied only to a free name; an existing target is not replaced, whatever
      // overwrite_existing says.
      if (target.type() != fs::file_not_found || !hasOption(options, copy_options::copy_symlinks)) {
        ec = generic(EOPNOTSUPP);
        return;
      }
      fs::copy_symlink(from, to, ec);
      return;
    // Regular files come here, the other types having been handled or refused above.
    default:
      copyRegularFile(from, to, target.type(), options, ec);
      return;
  }
}

void copy(const fs::path& from, const fs::path& to, copy_options options) {
  boost::system::error_code ec;
  copy(from, to, options, ec);
  if (ec) {
    BOOST_THROW_EXCEPTION(fs::filesystem_error("qarn::sys::copy", from, to, ec));
  }
}

bool fileExists(const fs::path& path, boost::system::error_code& ec) {
  const fs::file_status status = fs::status(path, ec);
  // A missing path is an answer and not an error, so it gives false with `ec` clear. Other
  // failures keep their code, which tells them from a plain false.
  if (ec == boost::system::errc::no_such_file_or_directory) {
    ec.clear();
  }
  return status.type() != fs::status_error && status.type() != fs::file_not_found;
}

// Null on failure with errno set, as from std::fopen; the caller closes the stream.
std::FILE* fopen(const fs::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

}  // namespace qarn::sys
