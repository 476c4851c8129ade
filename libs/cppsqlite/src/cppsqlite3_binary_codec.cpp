/*
 * Turns bytes into text without zero bytes or apostrophes and back. The encoder subtracts a chosen
 * offset from each byte, stores that offset first and writes the differences 0, 1 and 39 as pairs
 * led by 1; the decoder undoes the pairs and adds the offset again.
 */
#include <sqlite/cppsqlite3_binary.hpp>

namespace {

constexpr int apostrophe = 39;

}  // namespace

int sqlite3_encode_binary(const unsigned char* in, int n, unsigned char* out) {
  if (n <= 0) {
    out[0] = 'x';
    out[1] = 0;
    return 1;
  }
  int counts[256] = {};
  for (int i = 0; i < n; ++i) {
    ++counts[in[i]];
  }
  // The offset that makes the fewest bytes land on the escaped differences 0, 1 and 39.
  int best = n;
  // The sums over the 254 candidates total at most 3n, so one is below n and replaces this 0,
  // which would read as an end of text. The single byte 0 gets offset 1 and becomes 1, 255.
  int offset = 0;
  for (int e = 1; e < 256; ++e) {
    // The offset is itself written to the text, so it must not be an apostrophe.
    if (e == apostrophe) {
      continue;
    }
    const int sum = counts[e] + counts[(e + 1) & 0xff] + counts[(e + apostrophe) & 0xff];
    if (sum < best) {
      best = sum;
      offset = e;
      if (sum == 0) {
        break;
      }
    }
  }
  int j = 0;
  out[j++] = static_cast<unsigned char>(offset);
  for (int i = 0; i < n; ++i) {
    const int d = (in[i] - offset) & 0xff;
    if (d == 0) {
      out[j++] = 1;
      out[j++] = 1;
    } else if (d == 1) {
      out[j++] = 1;
      out[j++] = 2;
    } else if (d == apostrophe) {
      out[j++] = 1;
      out[j++] = 3;
    } else {
      out[j++] = static_cast<unsigned char>(d);
    }
  }
  out[j] = 0;
  return j;
}

int sqlite3_decode_binary(const unsigned char* in, unsigned char* out) {
  // A text without even its offset byte is malformed; reading on would pass its terminator.
  if (*in == 0) {
    return -1;
  }
  const int offset = *in++;
  int i = 0;
  int c = 0;
  while ((c = *in++) != 0) {
    if (c == 1) {
      c = *in++;
      if (c == 1) {
        c = 0;
      } else if (c == 2) {
        c = 1;
      } else if (c == 3) {
        c = apostrophe;
      } else {
        return -1;
      }
    }
    out[i++] = static_cast<unsigned char>((c + offset) & 0xff);
  }
  return i;
}
