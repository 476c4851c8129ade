// Reads arbitrary bytes as a variable table of the kind its resource type names (value, string
// or typed tables with normal or extended headers, the variable description table).
//
// Every input must end in entries or Qdx2SqlFileFormatError naming the file; entries and values
// never outnumber what the block can hold.

#include "qdx_fuzz_support.hpp"

#include "qdx2sql/qdxlib/condition_pools.hpp"
#include "qdx2sql/qdxlib/var_tab_desc_block.hpp"

namespace QDX = QARN::io::QDX;

namespace {

template <class Block>
void readAs(qarn::io::QDXBlockedReader& reader, std::size_t size) {
  Block block;
  block.Read(reader);
  qdx_fuzz::require(block.entries.size() <= size / 8, "entries fit in the block");
  for (const auto& entry : block.entries) {
    if constexpr (requires { entry.values; }) {
      qdx_fuzz::require(entry.values.size() <= size, "values fit in the block");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20) || size < 8) return 0;
  const std::uint16_t type = static_cast<std::uint16_t>(data[4] | data[5] << 8);
  qdx_fuzz::runOnFile(data, size, [&](qarn::io::QDXBlockedReader& reader) {
    reader.guarded([&] {
      using H = QDX::VarTabHeader;
      using E = QDX::VarTabHeaderExtended;
      switch (type) {
        case 0x0001: return readAs<QDX::VarTabValueBlock<H>>(reader, size);
        case 0x000D: return readAs<QDX::VarTabValueBlock<E>>(reader, size);
        case 0x0002: return readAs<QDX::VarTabStringBlock<H>>(reader, size);
        case 0x000E: return readAs<QDX::VarTabStringBlock<E>>(reader, size);
        case 0x0011: return readAs<QDX::TypedIntTable<H>>(reader, size);
        case 0x0021: return readAs<QDX::TypedIntTable<E>>(reader, size);
        case 0x0012: return readAs<QDX::TypedDoubleTable<H>>(reader, size);
        case 0x0022: return readAs<QDX::TypedDoubleTable<E>>(reader, size);
        case 0x0013: return readAs<QDX::TypedStringTable<H>>(reader, size);
        case 0x0023: return readAs<QDX::TypedStringTable<E>>(reader, size);
        default: return readAs<QDX::VarTabDescBlock>(reader, size);
      }
    });
  });
  return 0;
}
