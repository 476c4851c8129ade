#pragma once

#include <qarn/binaryio/ibinary_base.hpp>
#include <qarn/binaryio/obinary_base.hpp>

#include <cstdint>
#include <optional>

namespace qarn::binaryio::details {

/// Reads an element count in the width the state word selects (32 or 64 bits).
std::uint64_t readCount(IBinaryBase& in);
/// Writes an element count in the width the state word selects.
void writeCount(OBinaryBase& out, std::uint64_t count);

/// The bytes left in a stream that knows its range and position, nothing for other streams.
std::optional<std::uint64_t> bytesLeft(const IBinaryBase& in);

/// Checks a count read from a stream before anything is allocated for it: std::length_error
/// beyond `maxElements`; BinaryFailure (position out of bounds) when the stream knows its size and
/// fewer than count x `minBytesPerElement` bytes remain. Returns true when the stream's size was known.
bool checkCount(const IBinaryBase& in, std::uint64_t count, std::uint64_t minBytesPerElement, std::uint64_t maxElements,
                const char* what);

}  // namespace qarn::binaryio::details
