#pragma once

// The stream roles, the primitive value encoding and the error reporting of the binary streams.
#include <qarn/binaryio/binary_base.hpp>
#include <qarn/binaryio/binary_failure.hpp>
#include <qarn/binaryio/ibinary_base.hpp>
#include <qarn/binaryio/iran_access_binary.hpp>
#include <qarn/binaryio/manipulators.hpp>
#include <qarn/binaryio/obinary_base.hpp>
#include <qarn/binaryio/oran_access_binary.hpp>
#include <qarn/binaryio/primitives.hpp>
#include <qarn/binaryio/stream_error.hpp>
#include <qarn/binaryio/wrapped_type.hpp>
