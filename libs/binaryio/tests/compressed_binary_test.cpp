/*
 * Exercises the zlib compressing and decompressing streams over in-memory streams. Output is
 * checked with zlib's own uncompress() as well as with the matching reader, so a mistake shared by
 * both stream classes cannot cancel itself out. The helpers vary piece, buffer and request sizes,
 * because the errors to expect sit where those boundaries meet. Further tests cover truncated and
 * foreign input, closed streams and the state word passed between wrapper and wrapped stream.
 */
#include <qarn/binaryio/binary_failure.hpp>
#include <qarn/binaryio/idecompress_binary.hpp>
#include <qarn/binaryio/iheap_binary.hpp>
#include <qarn/binaryio/manipulators.hpp>
#include <qarn/binaryio/ocompress_binary.hpp>
#include <qarn/binaryio/oheap_binary.hpp>

#include "test_bytes.hpp"

#include <boost/numeric/conversion/converter_policies.hpp>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>

namespace qarn::binaryio {
namespace {

using test::Bytes;

/// Compressible but not trivial data: runs of random length over a small alphabet.
Bytes sampleData(std::size_t n, unsigned seed = 7) {
  // The fixed seed makes a failing run repeatable.
  std::mt19937 rng(seed);
  Bytes data;
  data.reserve(n);
  while (data.size() < n) {
    const auto value = static_cast<std::uint8_t>(rng() % 16);
    const std::size_t run = 1 + rng() % 8;
    // The second condition cuts the last run short, so the result has exactly n bytes.
    for (std::size_t i = 0; i < run && data.size() < n; ++i) data.push_back(value);
  }
  return data;
}

Bytes compressInPieces(const Bytes& data, std::size_t piece, std::size_t bufferSize, int level = 6) {
  OHeapBinary target;
  {
    OCompressBinary z(target, level, bufferSize);
    // The last piece may be shorter: 10 bytes in pieces of 7 go out as 7 and 3. Empty data makes
    // no write call at all.
    for (std::size_t at = 0; at < data.size(); at += piece) z.write(data.data() + at, std::min(piece, data.size() - at));
    // The stream must be finished before the contents are taken, or the compressed data would lack
    // its end.
    z.close();
  }
  return target.contents();
}

/// Reads everything the way the array reader does: fixed-size requests until one comes back short.
Bytes decompressAll(const Bytes& compressed, std::size_t bufferSize, std::size_t request = 40000) {
  IHeapBinary source(compressed.data(), compressed.size());
  IDecompressBinary z(source, bufferSize);
  Bytes out;
  std::size_t got = 0;
  do {
    // Makes room for a full request, then trims to what arrived. For 70000 bytes and requests of
    // 40000, the reads give 40000 and 30000, and the short one ends the loop; 80000 bytes would
    // need a third read that returns 0.
    out.resize(out.size() + request);
    got = z.tryRead(out.data() + out.size() - request, request);
    out.resize(out.size() - request + got);
  } while (got == request);
  EXPECT_TRUE(z.eof());
  return out;
}

Bytes zlibUncompress(const Bytes& compressed, std::size_t size) {
  // The spare byte keeps the buffer non-empty for size 0 and lets one byte too many show up as a
  // longer result.
  Bytes out(size + 1);
  uLongf len = out.size();
  EXPECT_EQ(uncompress(out.data(), &len, compressed.data(), compressed.size()), Z_OK);
  out.resize(len);
  return out;
}

Bytes zlibCompress(const Bytes& data) {
  // compressBound() is the worst case, so compress() has room enough; it then replaces len with
  // the real size.
  uLongf len = compressBound(data.size());
  Bytes out(len);
  EXPECT_EQ(compress(out.data(), &len, data.data(), data.size()), Z_OK);
  out.resize(len);
  return out;
}

// BinaryFailure derives from std::runtime_error, so it has to be caught first. Its prefix lets a
// test tell stream failures from zlib's plain runtime errors.
std::string runtimeErrorText(const std::function<void()>& f) {
  try {
    f();
  } catch (const BinaryFailure& e) {
    return std::string("BinaryFailure: ") + e.what();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "<no exception>";
}

TEST(CompressedBinary, RoundTripsAcrossBufferBoundaries) {
  // Around the 65536-byte buffer the sizes go one below, exact and one above; 300001 needs several
  // refills.
  const std::size_t sizes[] = {0, 1, 65535, 65536, 65537, 300001};
  struct Way {
    std::size_t piece, compressBuffer, decompressBuffer;
  };
  const Way ways[] = {
      {1u << 30, 65536, 65536},  // one large piece, deflated straight from the caller's memory
      {7, 65536, 65536},         // many small pieces
      {65535, 65536, 65536},     // pieces straddling the buffer size
      {65537, 65536, 1},
      {1000, 1, 65536},
      {333, 4096, 1},
  };
  for (std::size_t n : sizes) {
    const Bytes data = sampleData(n);
    for (const Way& w : ways) {
      // Leaves out a slow combination: of the ways above, this skips the 333-byte pieces with
      // one-byte decompression input at size 300001.
      if (n > 70000 && (w.compressBuffer == 1 || w.decompressBuffer == 1) && w.piece < 1000) continue;
      SCOPED_TRACE("size " + std::to_string(n) + " piece " + std::to_string(w.piece) + " buffers " +
                   std::to_string(w.compressBuffer) + "/" + std::to_string(w.decompressBuffer));
      const Bytes compressed = compressInPieces(data, w.piece, w.compressBuffer);
      EXPECT_EQ(zlibUncompress(compressed, n), data);
      EXPECT_EQ(decompressAll(compressed, w.decompressBuffer), data);
    }
  }
}

TEST(CompressedBinary, ReadsStreamsOfOtherZlibWriters) {
  const Bytes data = sampleData(200000, 11);
  EXPECT_EQ(decompressAll(zlibCompress(data), 65536, 65536), data);
  // With 3 bytes of input buffer, a single 999-byte request has to survive many refills.
  EXPECT_EQ(decompressAll(zlibCompress(data), 3, 999), data);
}

TEST(CompressedBinary, EmptyStreamIsCompleteAndReadsAsNothing) {
  OHeapBinary target;
  { OCompressBinary z(target); }  // destroying an open stream finishes it
  ASSERT_FALSE(target.contents().empty());
  EXPECT_EQ(zlibUncompress(target.contents(), 0), Bytes{});
  IHeapBinary source(target);
  IDecompressBinary z(source);
  // The end is known before any read, although the source still holds a zlib header and trailer.
  EXPECT_TRUE(z.eof());
  std::uint8_t b = 0;
  EXPECT_EQ(z.tryRead(&b, 1), 0u);
  z.ignore();
  EXPECT_THROW(z.read(&b, 1), BinaryFailure);
}

TEST(CompressedBinary, TruncatedStreamIsADataErrorAtEveryCut) {
  const Bytes data = sampleData(3000, 3);
  const Bytes full = compressInPieces(data, 3000, 65536);
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    const Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    for (std::size_t buffer : {std::size_t{1}, std::size_t{65536}}) {
      SCOPED_TRACE("cut " + std::to_string(cut) + " buffer " + std::to_string(buffer));
      const std::string text = runtimeErrorText([&] {
        IHeapBinary source(part.data(), part.size());
        IDecompressBinary z(source, buffer);
        // One byte more than the data makes the loop ask past the last data byte. Cuts that lose
        // just part of the checksum trailer are noticed that way, even though all data could be
        // decoded.
        Bytes out(data.size() + 1);
        std::size_t got = 0;
        std::size_t n = 0;
        do {
          n = z.tryRead(out.data() + got, out.size() - got);
          got += n;
        } while (n > 0 && got < out.size());
      });
      // rfind with position 0 is a prefix test; a BinaryFailure would fail it because of its own
      // prefix.
      EXPECT_EQ(text.rfind("An error occurred during zlib inflation", 0), 0u) << text;
    }
  }
}

TEST(CompressedBinary, TruncationFailsReadAndIgnoreButNotTheBytesBeforeIt) {
  const Bytes data = sampleData(100000, 5);
  Bytes part = compressInPieces(data, 100000, 65536);
  part.resize(part.size() / 2);
  IHeapBinary source(part.data(), part.size());
  IDecompressBinary z(source);
  Bytes head(100);
  // The first 100 bytes lie well before the cut, so they must arrive intact; the error belongs to
  // the call that reaches the missing part.
  z.read(head.data(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), data.begin()));
  EXPECT_FALSE(z.eof());
  EXPECT_THROW(z.ignore(), std::runtime_error);
}

TEST(CompressedBinary, ForeignBytesFailWithZlibsMessage) {
  // A zlib stream's first two bytes, taken as a big-endian number, must be a multiple of 31. Here
  // 'n' and 'o' give 28271, which leaves 30.
  const Bytes junk{'n', 'o', 't', ' ', 'z', 'l', 'i', 'b', 0, 1, 2, 3};
  const std::string text = runtimeErrorText([&] {
    IHeapBinary source(junk.data(), junk.size());
    IDecompressBinary z(source);
    std::uint8_t b[16];
    z.tryRead(b, sizeof b);
  });
  EXPECT_EQ(text, "An error occurred during zlib inflation: incorrect header check.");
}

TEST(CompressedBinary, ReadingStopsAtTheEndOfTheZlibStream) {
  const Bytes data = sampleData(70000, 9);
  Bytes withTail = compressInPieces(data, 70000, 65536);
  // These four bytes follow the finished zlib stream and must not be taken for data.
  withTail.insert(withTail.end(), {1, 2, 3, 4});
  IHeapBinary source(withTail.data(), withTail.size());
  IDecompressBinary z(source, 16);
  // Asking to skip more than the 70000 bytes there are stops at the end without an error.
  z.ignore(100000);
  EXPECT_TRUE(z.eof());
  std::uint8_t b = 0;
  EXPECT_EQ(z.tryRead(&b, 1), 0u);
  try {
    z.read(&b, 1);
    ADD_FAILURE() << "read past the end did not fail";
  } catch (const BinaryFailure& e) {
    EXPECT_STREQ(e.what(), "Read position: Binary position out of bounds");
  }
}

TEST(CompressedBinary, LevelsBufferSizesAndClosedStreams) {
  OHeapBinary target;
  EXPECT_EQ(runtimeErrorText([&] { OCompressBinary z(target, 10); }), "Invalid compression level provided.");
  // zlib counts buffer bytes in a 32-bit unsigned int, so 2^32 must be refused instead of being
  // cut down to 0.
  EXPECT_THROW(OCompressBinary(target, 1, std::size_t{1} << 32), boost::numeric::positive_overflow);
  IHeapBinary source;
  EXPECT_THROW(IDecompressBinary(source, std::size_t{1} << 32), boost::numeric::positive_overflow);
  for (int level : {-1, 0, 9}) {
    OHeapBinary t;
    // A buffer size of 0 is raised to 1, as the next check shows.
    OCompressBinary z(t, level, 0);
    EXPECT_EQ(z.bufferInSize(), 1u);
    EXPECT_EQ(z.compressLevel(), level);
    z.write("abc", 3);
    z.close();
    EXPECT_EQ(zlibUncompress(t.contents(), 3), (Bytes{'a', 'b', 'c'}));
  }

  OCompressBinary z(target);
  EXPECT_TRUE(z.isOpen());
  z.close();
  EXPECT_FALSE(z.isOpen());
  const auto size = target.contents().size();
  // An empty write is accepted even on a closed stream, while a single byte or a second close
  // fails.
  z.write(nullptr, 0);
  EXPECT_EQ(runtimeErrorText([&] { z.write("x", 1); }), "BinaryFailure: Invalid operation");
  EXPECT_EQ(runtimeErrorText([&] { z.close(); }), "BinaryFailure: Invalid operation");
  EXPECT_EQ(target.contents().size(), size);
}

TEST(CompressedBinary, StateWordIsTakenFromAndHandedBackToTheWrappedStream) {
  // State 3 becomes 1 under contSizeAlign32. The wrapper copies the state when constructed, so the
  // change stays its own until destruction or close() hands it back.
  OHeapBinary target(BinaryBase::state_type{3});
  {
    OCompressBinary z(target);
    EXPECT_EQ(z.getState(), 3u);
    z << contSizeAlign32;
    EXPECT_EQ(target.getState(), 3u);
  }
  EXPECT_EQ(target.getState(), 1u);

  IHeapBinary source(target, 3);
  IDecompressBinary z(source);
  EXPECT_EQ(z.getState(), 3u);
  z >> contSizeAlign32;
  z.close();
  EXPECT_FALSE(z.isOpen());
  EXPECT_EQ(source.getState(), 1u);
}

}  // namespace
}  // namespace qarn::binaryio
