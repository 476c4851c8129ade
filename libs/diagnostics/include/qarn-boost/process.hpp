#pragma once

// Child-process launcher: start a program from an absolute path with an argument vector, with piped
// or closed standard streams, talk to it through standard streams, then stop and reap it.

#include <qarn-boost/process/char_encoding.hpp>
#include <qarn-boost/process/child.hpp>
#include <qarn-boost/process/context.hpp>
#include <qarn-boost/process/find_executable_in_path.hpp>
#include <qarn-boost/process/launch.hpp>
#include <qarn-boost/process/status.hpp>
