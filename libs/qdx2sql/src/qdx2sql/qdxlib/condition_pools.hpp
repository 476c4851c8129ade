/*
 * Fixes, as nested handler types, which sub-blocks a segment condition and a spectrum condition
 * take from their pools, and gives each place in a chain a name. A handler passes the pool index
 * on to the one nested in it, and next() follows the same path from outside. The accessors below
 * count next() calls, so they depend on the order in the two chain aliases: a handler put into a
 * chain moves all those behind it one step deeper, and their accessors must change with it.
 */
#pragma once

#include "qdx2sql/qdxlib/calibration_block.hpp"
#include "qdx2sql/qdxlib/msms_parameter_block.hpp"
#include "qdx2sql/qdxlib/pool_handlers.hpp"
#include "qdx2sql/qdxlib/typed_var_tab_value_block.hpp"
#include "qdx2sql/qdxlib/var_tab_string_block.hpp"
#include "qdx2sql/qdxlib/var_tab_value_block.hpp"

#include <string>

// The pool chains of the condition blocks, in their reading order.
namespace QARN::io::QDX {

// These three aliases fix the element type and leave the header type open, so the segment chain
// can use each of them with both the normal and the extended header.
template <class Header>
using TypedIntTable = TypedVarTabValueBlock<Header, std::int32_t>;
template <class Header>
using TypedDoubleTable = TypedVarTabValueBlock<Header, double>;
template <class Header>
using TypedStringTable = TypedVarTabValueBlock<Header, std::string>;

/// A segment condition's pool: the first value, string and typed tables with the normal header,
/// then every table with the extended header (values bound to an acquisition key).
using SegmentPoolChain = CPoolHandler<
    VarTabValueBlock<VarTabHeader>,
    CPoolHandler<
        VarTabStringBlock<VarTabHeader>,
        CPoolHandler<
            TypedIntTable<VarTabHeader>,
            CPoolHandler<
                TypedDoubleTable<VarTabHeader>,
                CPoolHandler<
                    TypedStringTable<VarTabHeader>,
                    CVectorPoolHandler<
                        VarTabValueBlock<VarTabHeaderExtended>,
                        CVectorPoolHandler<
                            VarTabStringBlock<VarTabHeaderExtended>,
                            CVectorPoolHandler<
                                TypedIntTable<VarTabHeaderExtended>,
                                CVectorPoolHandler<TypedDoubleTable<VarTabHeaderExtended>,
                                                   CVectorPoolHandler<TypedStringTable<VarTabHeaderExtended>,
                                                                      CPoolHandlerDummy>>>>>>>>>>;

/// A spectrum condition's pool: the first value table, string table, calibration, MS/MS
/// parameters and typed tables, all with the normal header.
using SpectrumPoolChain = CPoolHandler<
    VarTabValueBlock<VarTabHeader>,
    CPoolHandler<
        VarTabStringBlock<VarTabHeader>,
        CPoolHandler<CalibrationBlock,
                     CPoolHandler<MSMSParameterBlock,
                                  CPoolHandler<TypedIntTable<VarTabHeader>,
                                               CPoolHandler<TypedDoubleTable<VarTabHeader>,
                                                            CPoolHandler<TypedStringTable<VarTabHeader>,
                                                                         CPoolHandlerDummy>>>>>>>;

/// Named access to the handlers of the chains.
struct SegmentPools {
  // The accessors return references into the chain, so the chain must outlive them, and a later
  // Read of it changes what they show. The single-block ones can give a null pointer.
  static const auto& values(const SegmentPoolChain& c) { return c.block(); }
  static const auto& strings(const SegmentPoolChain& c) { return c.next().block(); }
  // Two next() calls reach the third handler. One call too few would still compile and return the
  // string table, because the return type is deduced.
  static const auto& ints(const SegmentPoolChain& c) { return c.next().next().block(); }
  static const auto& doubles(const SegmentPoolChain& c) { return c.next().next().next().block(); }
  static const auto& texts(const SegmentPoolChain& c) { return c.next().next().next().next().block(); }
  // From the fifth next() on the handlers hold vectors, hence blocks() in place of block(); with
  // no matching sub-block the vector is empty, not null.
  static const auto& keyedValues(const SegmentPoolChain& c) { return c.next().next().next().next().next().blocks(); }
  static const auto& keyedStrings(const SegmentPoolChain& c) {
    return c.next().next().next().next().next().next().blocks();
  }
  static const auto& keyedInts(const SegmentPoolChain& c) {
    return c.next().next().next().next().next().next().next().blocks();
  }
  static const auto& keyedDoubles(const SegmentPoolChain& c) {
    return c.next().next().next().next().next().next().next().next().blocks();
  }
  static const auto& keyedTexts(const SegmentPoolChain& c) {
    return c.next().next().next().next().next().next().next().next().next().blocks();
  }
};

// Same scheme for the spectrum chain, but the depths differ: calibration and MS/MS parameters sit
// between the strings and the typed tables, so ints is four steps down here and two in
// SegmentPools.
struct SpectrumPools {
  static const auto& values(const SpectrumPoolChain& c) { return c.block(); }
  static const auto& strings(const SpectrumPoolChain& c) { return c.next().block(); }
  static const auto& calibration(const SpectrumPoolChain& c) { return c.next().next().block(); }
  static const auto& msmsParameters(const SpectrumPoolChain& c) { return c.next().next().next().block(); }
  static const auto& ints(const SpectrumPoolChain& c) { return c.next().next().next().next().block(); }
  static const auto& doubles(const SpectrumPoolChain& c) { return c.next().next().next().next().next().block(); }
  static const auto& texts(const SpectrumPoolChain& c) { return c.next().next().next().next().next().next().block(); }
};

}  // namespace QARN::io::QDX
