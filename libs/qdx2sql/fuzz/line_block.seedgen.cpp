// Writes the seeds of the line_block fuzz target: line blocks of the three layouts with some
// fields present and some absent.

#include "seed_writer.hpp"

#include <map>

namespace {

qdx_seeds::Bytes lineBlock(std::uint32_t layout, std::uint32_t count, const std::map<int, qdx_seeds::Bytes>& fields) {
  const std::size_t extended = layout == 2 ? 44 : 40;
  qdx_seeds::Bytes b(52 + extended, 0);
  b[4] = 0x02;
  b[5] = 0x10;
  b[6] = 0xA0;
  b[7] = 0xBF;
  qdx_seeds::put32(b, 20, layout);
  qdx_seeds::put32(b, 24, count);
  for (const auto& [id, bytes] : fields) {
    qdx_seeds::put32(b, 52 + 4 + 4 * static_cast<std::size_t>(id - 16), static_cast<std::uint32_t>(b.size() - 52));
    b.insert(b.end(), bytes.begin(), bytes.end());
  }
  qdx_seeds::put32(b, 0, static_cast<std::uint32_t>(b.size()));
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int rc = qdx_seeds::usage(argc, argv)) return rc;
  using qdx_seeds::bytesOf;
  const std::string out = argv[1];
  const std::vector<float> f = {100.5f, 200.25f, 300.0f};
  const std::vector<double> d = {100.5, 200.25, 300.0};
  qdx_seeds::write(out, "layout1", lineBlock(1, 3, {{16, bytesOf(f)}, {17, bytesOf(f)}, {18, bytesOf(f)}}));
  qdx_seeds::write(out, "layout2", lineBlock(2, 3, {{16, bytesOf(d)}, {17, bytesOf(d)}, {20, bytesOf(d)}}));
  qdx_seeds::write(out, "layout3", lineBlock(3, 3, {{16, bytesOf(d)}, {17, bytesOf(f)}, {19, bytesOf(f)}, {21, bytesOf(f)}}));
  return 0;
}
