#pragma once

namespace QARN {

/// Instrument family number as the acquisition stores it. Any value may occur; the peak-width
/// estimation knows 1, 2, 4 to 9, 16, 256 to 258, 264 and treats 512 and 513 as FTMS.
enum InstrumentFamily : int {};

}  // namespace QARN
