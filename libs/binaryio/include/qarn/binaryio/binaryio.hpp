#pragma once

// Everything of the binary streams in one include.
#include <qarn/binaryio/base.hpp>
#include <qarn/binaryio/idecompress_binary.hpp>
#include <qarn/binaryio/iheap_binary.hpp>
#include <qarn/binaryio/magic_number.hpp>
#include <qarn/binaryio/ocompress_binary.hpp>
#include <qarn/binaryio/oheap_binary.hpp>
#include <qarn/binaryio/sequence_io.hpp>
#include <qarn/binaryio/string_io.hpp>
#include <qarn/binaryio/tagged_magic.hpp>
#include <qarn/binaryio/version_number.hpp>
