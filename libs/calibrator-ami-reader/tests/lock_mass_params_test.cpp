// Lock-mass recalibration parameters and reference mass lists: records of every version, the
// checked entry count, equality and the lock-mass window.

#include "ami_test_support.hpp"

#include <calibrator-ami-reader/cac_exception.hpp>
#include <calibrator-ami-reader/lock_mass_recalibration_params.hpp>

#include <qarn/binaryio/stream_error.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ami_test;
using qarn::io::ami_reader::CDAMethodMSLockMassRecalibrationParams;
using qarn::io::ami_reader::CReferenceMassList;
using Params = CDAMethodMSLockMassRecalibrationParams;
namespace errc = qarn::binaryio::errc;

ami::ReferenceMassList writtenList(ami::Version v) {
  ami::ReferenceMassList l;
  l.version = v;
  l.firstText = "APCI";
  l.secondText = "lock masses";
  l.masses = {{"a", 322.048121, 1, "second a"}, {"b", 922.009798, 2, "second b"}};
  return l;
}

ami::LockMassRecalibrationParams writtenParams(ami::Version v) {
  ami::LockMassRecalibrationParams p;
  p.version = v;
  p.value1 = 0.25;
  p.list = writtenList({1, 0});
  p.flag = true;
  p.value2 = 55.5;
  p.integer = 9;
  return p;
}

CReferenceMassList::CReferenceMass mass(double m) { return {"", m, 0, ""}; }

TEST(ReferenceMassListRecord, BothVersionsReadTheirEntries) {
  for (std::uint16_t minor : {1, 0}) {
    ami::Version const v = minor == 1 ? ami::Version{0, 1} : ami::Version{1, 0};
    SCOPED_TRACE(v.major);
    CReferenceMassList l;
    EXPECT_EQ(readFrom(ami::encode(writtenList(v)), [&](auto& in) { l.ExtractFromBlob(in); }), 0u);
    EXPECT_EQ(l.firstText, "APCI");
    EXPECT_EQ(l.secondText, "lock masses");
    ASSERT_EQ(l.referenceMasses.size(), 2u);
    EXPECT_EQ(l.referenceMasses[1].label, "b");
    EXPECT_EQ(l.referenceMasses[1].mass, 922.009798);
    EXPECT_EQ(l.referenceMasses[1].value, 2);
    EXPECT_EQ(l.referenceMasses[1].secondLabel, v.major == 1 ? "second b" : "");
    EXPECT_FALSE(l.isSet);  // the list reader does not set it
  }
}

TEST(ReferenceMassListRecord, ExistingEntriesAreOverwrittenInPlace) {
  CReferenceMassList l;
  l.referenceMasses = {{"old", 1.0, 1, "kept"}, {"x", 2.0, 2, "x2"}, {"y", 3.0, 3, "y2"}};
  readFrom(ami::encode(writtenList({0, 1})), [&](auto& in) { l.ExtractFromBlob(in); });
  ASSERT_EQ(l.referenceMasses.size(), 2u);  // the third entry is removed
  EXPECT_EQ(l.referenceMasses[0].label, "a");
  EXPECT_EQ(l.referenceMasses[0].secondLabel, "kept");  // version 0.1 carries no second label
}

TEST(ReferenceMassListRecord, OtherVersionsAndTagsAreRefused) {
  CReferenceMassList l;
  EXPECT_EQ(thrownText<UnsupportedVersionError>([&] { readFrom(ami::encode(writtenList({0, 2})), [&](auto& in) { l.ExtractFromBlob(in); }); }),
            "CACException Unsupported VersionNumber 0.2  0");
  Bytes bytes = ami::encode(writtenList({1, 0}));
  bytes[2] ^= 0x01;
  EXPECT_EQ(binaryFailureCode([&] { readFrom(bytes, [&](auto& in) { l.ExtractFromBlob(in); }); }), errc::unexpected_magic_number);
}

TEST(ReferenceMassListRecord, TheEntryCountIsCheckedBeforeTheListGrows) {
  // A count far beyond the bytes that follow fails as a short stream before any entry is made.
  for (std::int32_t count : {3, 1000, 0x7FFFFFFF}) {
    SCOPED_TRACE(count);
    ami::ReferenceMassList w = writtenList({1, 0});
    w.countOverride = count;
    CReferenceMassList l;
    EXPECT_EQ(binaryFailureCode([&] { readFrom(ami::encode(w), [&](auto& in) { l.ExtractFromBlob(in); }); }),
              errc::position_out_of_bounds);
    EXPECT_TRUE(l.referenceMasses.empty());
  }
  // A negative count is the resize's length error, with nothing read past it.
  ami::ReferenceMassList w = writtenList({1, 0});
  w.countOverride = -1;
  CReferenceMassList l;
  Bytes const bytes = ami::encode(w);
  std::uint64_t left = 0;
  EXPECT_EQ(thrownText<std::length_error>([&] {
              qarn::binaryio::IHeapBinary in(bytes.data(), bytes.size());
              try {
                l.ExtractFromBlob(in);
              } catch (...) {
                left = in.remaining();
                throw;
              }
            }),
            "vector::_M_default_append");
  EXPECT_EQ(left, bytes.size() - (8 + 9 + 4 + 9 + 11 + 4));  // head, two texts, count
}

TEST(ReferenceMassListRecord, EveryTruncationFailsAsAShortRead) {
  Bytes const bytes = ami::encode(writtenParams({0, 3}));
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    Params p;
    Bytes const cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(binaryFailureCode([&] { readFrom(cut, [&](auto& in) { p.ExtractFromBlob(in); }); }), errc::position_out_of_bounds) << n;
  }
}

TEST(LockMassParamsRecord, EveryVersionReadsItsFields) {
  struct Case {
    ami::Version version;
    double value2;
  };
  for (Case const c : {Case{{0, 1}, 100.0}, Case{{0, 2}, 100.0}, Case{{0, 3}, 55.5}, Case{{1, 0}, 55.5}}) {
    SCOPED_TRACE(std::to_string(c.version.major) + "." + std::to_string(c.version.minor));
    Params p;
    EXPECT_EQ(readFrom(ami::encode(writtenParams(c.version)), [&](auto& in) { p.ExtractFromBlob(in); }), 0u);
    EXPECT_EQ(p.value1, 0.25);
    EXPECT_EQ(p.value2, c.value2);
    EXPECT_FALSE(p.flag);  // the record's bool is dropped
    EXPECT_TRUE(p.fileReferenceMassList.isSet);
    EXPECT_TRUE(p.activeReferenceMassList.isSet);
    EXPECT_EQ(p.activeReferenceMassList, p.fileReferenceMassList);
    ASSERT_EQ(p.activeReferenceMassList.referenceMasses.size(), 2u);
    EXPECT_EQ(p.activeReferenceMassList.referenceMasses[0].mass, 322.048121);
  }
  EXPECT_EQ(thrownText<UnsupportedVersionError>([] {
              Params p;
              readFrom(ami::encode(writtenParams({1, 1})), [&](auto& in) { p.ExtractFromBlob(in); });
            }),
            "CACException Unsupported VersionNumber 1.1  0");
}

TEST(ReferenceMassList, Equality) {
  EXPECT_EQ(CReferenceMassList(), CReferenceMassList());
  CReferenceMassList reset;
  reset.Reset();
  EXPECT_NE(reset, CReferenceMassList());
  EXPECT_EQ(reset.firstText, "");
  CReferenceMassList a;
  a.referenceMasses = {{"a", 1.0, 1, "one"}};
  CReferenceMassList b = a;
  b.referenceMasses[0].secondLabel = "other";
  EXPECT_EQ(a, b);  // second labels are not compared
  b.referenceMasses[0].value = 2;
  EXPECT_NE(a, b);
  b = a;
  b.isSet = true;
  EXPECT_NE(a, b);
  a.referenceMasses[0].mass = std::nan("");
  EXPECT_NE(a, a);  // a NaN mass never equals
}

TEST(LockMassParams, EqualityIgnoresTheFlagAndTheFileList) {
  Params a;
  Params b;
  b.flag = true;
  b.fileReferenceMassList.Reset();
  EXPECT_EQ(a, b);
  b.value2 = 99.0;
  EXPECT_NE(a, b);
  b = a;
  b.activeReferenceMassList.referenceMasses.push_back(mass(100.0));
  EXPECT_NE(a, b);
  a.value1 = std::nan("");
  EXPECT_EQ(a, a);  // the same object
  Params const copy = a;
  EXPECT_NE(copy, a);
}

TEST(LockMassParams, MassRangeIsAsymmetricAroundEachReferenceMass) {
  Params p;
  EXPECT_FALSE(p.IsMassInLockMassRange(100.0));
  p.activeReferenceMassList.referenceMasses = {mass(100.0)};
  p.fileReferenceMassList.referenceMasses = {mass(500.0)};  // not the list that is tested
  struct Case {
    double mass;
    bool inside;
  };
  for (Case const c : {Case{99.25, true}, Case{102.75, true}, Case{101.0, true}, Case{99.2, false}, Case{102.8, false},
                       Case{500.0, false}, Case{std::nan(""), false}}) {
    EXPECT_EQ(p.IsMassInLockMassRange(c.mass), c.inside) << c.mass;
  }
  p.activeReferenceMassList.referenceMasses.push_back(mass(200.0));
  EXPECT_TRUE(p.IsMassInLockMassRange(199.5));
  EXPECT_FALSE(p.IsMassInLockMassRange(150.0));
}

}  // namespace
