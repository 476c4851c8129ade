#include "fixtures.hpp"
#include "plain_tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using qdxsynth::Options;

const plain::Block& firstOf(const plain::Acquisition& a, std::uint16_t type) {
  for (const plain::Block& k : a.blocks) {
    if (k.type == type) return k;
  }
  throw std::runtime_error("no block of type " + std::to_string(type));
}

std::map<std::uint16_t, std::uint8_t> typesOf(const std::map<std::string, plain::Declaration>& d) {
  std::map<std::uint16_t, std::uint8_t> out;
  for (const auto& [name, decl] : d) out[decl.index] = decl.type;
  return out;
}

struct Header {
  std::vector<plain::Block> pool;
  std::map<std::string, plain::Declaration> declarations;
  std::vector<std::string> description;
};

Header header(const plain::Acquisition& a) {
  const plain::Block& h = firstOf(a, 0x3001);
  Header out;
  out.pool = plain::pool(a.main, h.offset + plain::le32(a.main, h.offset + 16), h.offset + h.size);
  for (const plain::Block& k : out.pool) {
    if (k.type == 0x3002) out.declarations = plain::declarations(a.main, k.offset);
    if (k.type == 0x3003) {
      std::vector<std::size_t> offsets;
      for (int t = 0; t < 10; ++t) offsets.push_back(plain::le32(a.main, k.offset + 8 + 4 * static_cast<std::uint64_t>(t)));
      out.description = plain::textsByOffsets(a.main, k.offset, offsets, k.size);
    }
  }
  return out;
}

TEST(QdxHeader, DateTimeTextsAndInstrument) {
  Options o = fixtures::small();
  o.windows1252 = true;
  o.acquisitionTime = {2020, 2, 29, 23, 59, 58, 7, -90};
  o.instrumentFamily = 7;
  o.instrumentRevision = 2;
  fixtures::Written w(o);
  const plain::Acquisition& a = *w.files;
  const plain::Block& h = firstOf(a, 0x3001);
  const auto at = h.offset;
  EXPECT_EQ(plain::le32(a.main, at + 32), 100u);  // microseconds per tick
  EXPECT_EQ(a.main[at + 48], 29);
  EXPECT_EQ(a.main[at + 49], 2);
  EXPECT_EQ(plain::le16(a.main, at + 50), 2020);
  EXPECT_EQ(static_cast<std::int16_t>(plain::le16(a.main, at + 52)), -90);
  EXPECT_EQ(plain::le16(a.main, at + 54), 7);
  EXPECT_EQ(a.main[at + 56], 58);
  EXPECT_EQ(a.main[at + 57], 59);
  EXPECT_EQ(a.main[at + 58], 23);
  EXPECT_EQ(plain::text(a.main, at + plain::le32(a.main, at + 12), plain::le16(a.main, at + 24)),
            "Analyse \xE0 synth\xE8se");

  const Header hd = header(a);
  ASSERT_EQ(hd.description.size(), 10u);
  EXPECT_EQ(hd.description[8], "Probe \xB5-L\xF6sung 1 \x96 25 \xB0" "C");
  EXPECT_EQ(hd.description[2], "Jos\xE9 Mu\xF1oz");
  EXPECT_TRUE(hd.description[6].empty());
  EXPECT_EQ(hd.description[9], "Synthetische LC-MS-Messung, Kosten 0 \x80");
  EXPECT_EQ(w.result.truth.infoValue("sample-name"), "Probe \xC2\xB5-L\xC3\xB6sung 1 \xE2\x80\x93 25 \xC2\xB0" "C");
  const plain::Block& description = *std::find_if(hd.pool.begin(), hd.pool.end(), [](auto& k) { return k.type == 0x3003; });
  EXPECT_EQ(plain::le16(a.main, description.offset + 52), 7);
  EXPECT_EQ(a.main[description.offset + 60], 2);
  EXPECT_EQ(plain::f32(a.main, description.offset + 56), 8255.0f);

  const plain::Block& info = firstOf(a, 0x0024);
  const auto t = [&](int k) {
    return plain::text(a.main, info.offset + plain::le32(a.main, info.offset + 16 + 4 * static_cast<std::uint64_t>(k)),
                       plain::le16(a.main, info.offset + 32 + 2 * static_cast<std::uint64_t>(k)));
  };
  EXPECT_EQ(t(0) + "." + t(2), "8255.10");
  EXPECT_EQ(plain::le16(a.main, info.offset + 38), 2);

  const plain::Block& compression = firstOf(a, 0x4003);
  EXPECT_EQ(a.main[compression.offset + 10], 1);
  EXPECT_EQ(a.codec, "vlc");
}

TEST(QdxHeader, DeclarationsAndReferenceCalibrations) {
  struct Case {
    const char* name;
    std::uint16_t family;
    int generation;
    bool compensated;
    qdxsynth::Polarity polarity;
    std::vector<std::uint16_t> blobTypes;
  };
  const Case cases[] = {
      {"tof1", 9, 1, true, qdxsynth::Polarity::Positive, {2}},
      {"tof1-plain-mixed", 9, 1, false, qdxsynth::Polarity::Mixed, {4, 4}},
      {"tof2", 9, 2, true, qdxsynth::Polarity::Negative, {12}},
      {"tof2-plain", 9, 2, false, qdxsynth::Polarity::Positive, {11}},
      {"ftms", 512, 1, true, qdxsynth::Polarity::Positive, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o = fixtures::small();
    o.instrumentFamily = c.family;
    o.tofGeneration = c.generation;
    o.temperatureCompensation = c.compensated;
    o.polarity = c.polarity;
    fixtures::Written w(o);
    const Header hd = header(*w.files);
    std::vector<std::uint16_t> types;
    for (const plain::Block& k : hd.pool) {
      if (k.type != 0x0006) continue;
      const plain::Bytes blob(w.files->main.begin() + static_cast<std::ptrdiff_t>(k.offset + 12),
                              w.files->main.begin() + static_cast<std::ptrdiff_t>(k.offset + k.size));
      types.push_back(plain::le16(blob, 0));
      const std::size_t tail = types.back() == 2 ? 4 + 44 : types.back() == 4 ? 4 + 40 : 4 + 56;
      EXPECT_EQ(blob[tail + 1], 1);  // acquisition mode
      EXPECT_EQ(blob[tail + 2], 0);  // MS/MS level before scan mode
      EXPECT_EQ(blob[tail + 3], 0);
      EXPECT_EQ(blob[tail], c.polarity == qdxsynth::Polarity::Negative ? 1 : types.size() - 1);
    }
    EXPECT_EQ(types, c.blobTypes);

    const auto& d = hd.declarations;
    EXPECT_EQ(d.at("Calibration_MarkSegment").index, 8);
    EXPECT_EQ(d.at("Legacy_Flags").type, 7);
    EXPECT_TRUE(d.at("Lens_Voltages").vector);
    EXPECT_EQ(d.at("Method_Step_Names").type, 11);
    EXPECT_EQ(d.at("MSMS_IsolationMass_Act").texts[5], "m/z");
    EXPECT_EQ(d.count("MW_low"), c.family == 512 ? 1u : 0u);
    EXPECT_EQ(d.count("Prototype_AutoMSMS_Exclusion_Mass_Count"), 0u);
    const std::uint16_t quickType = plain::le16(w.files->quick.front().blob, 0);
    EXPECT_EQ(quickType, c.family == 512 ? 0x101 : c.compensated ? (c.generation == 1 ? 3 : 10) : (c.generation == 1 ? 1 : 9));
  }
}

TEST(QdxConditions, SegmentAndSpectrumVariables) {
  Options o = fixtures::small();
  o.calibrants = qdxsynth::CalibrantMode::Segment;
  o.windows1252 = true;
  fixtures::Written w(o);
  const plain::Acquisition& a = *w.files;
  const auto types = typesOf(header(a).declarations);
  std::uint32_t segment = 0;
  std::size_t msmsChecked = 0;
  for (const plain::Block& k : a.blocks) {
    if (k.type == 0x2001) {
      ++segment;
      const auto pool = plain::pool(a.main, k.offset + plain::le32(a.main, k.offset + 8), k.offset + k.size);
      ASSERT_FALSE(pool.empty());
      EXPECT_EQ(pool.front().type, 0x0001);  // a setting for all keys
      std::vector<std::vector<std::uint8_t>> keys;
      for (const plain::Block& sub : pool) {
        const plain::Table t = plain::table(a.main, sub.offset, types);
        if (t.type == 0x0D) {
          keys.push_back(*t.key);
          const auto mark = std::find_if(t.entries.begin(), t.entries.end(), [](auto& e) { return e.index == 8; });
          ASSERT_NE(mark, t.entries.end());
          EXPECT_EQ(mark->ints.at(0), segment == 1 ? 1 : 0);
        }
        if (t.type == 0x0E) {
          EXPECT_EQ(t.entries.at(0).texts.at(0), "ESI \x96 Quelle");
        }
        if (t.type == 0x23) {
          EXPECT_EQ(t.entries.at(0).texts.at(1), "");
        }
        if (t.type == 0x22) {
          EXPECT_EQ(t.entries.at(0).doubles, (std::vector<double>{12.5, -3.25, 0.0}));
        }
      }
      // The calibration segment has MS1 spectra only; the main segment MS1 and MS/MS keys.
      const std::vector<std::vector<std::uint8_t>> expected =
          segment == 1 ? std::vector<std::vector<std::uint8_t>>{{0, 1, 0, 0}}
                       : std::vector<std::vector<std::uint8_t>>{{0, 1, 0, 0}, {0, 1, 1, 2}};
      EXPECT_EQ(keys, expected);
    }
    if (k.type == 0x2002) {
      const std::uint32_t id = plain::le32(a.main, k.offset + 16);
      const auto pool = plain::pool(a.main, k.offset + plain::le32(a.main, k.offset + 8), k.offset + k.size);
      std::map<std::uint16_t, double> values;
      bool calibration = false, parameters = false;
      for (const plain::Block& sub : pool) {
        if (sub.type == 0x0001) {
          for (const auto& e : plain::table(a.main, sub.offset, types).entries) {
            values[e.index] = e.doubles.empty() ? e.ints.at(0) : e.doubles.at(0);
          }
        }
        if (sub.type == 0x0006) {
          calibration = true;
          const plain::Bytes blob(a.main.begin() + static_cast<std::ptrdiff_t>(sub.offset + 12),
                                  a.main.begin() + static_cast<std::ptrdiff_t>(sub.offset + sub.size));
          EXPECT_EQ(blob, a.quick[id - 1].blob);
        }
        if (sub.type == 0x0005) {
          parameters = true;
          EXPECT_EQ(a.main[sub.offset + 12], 1);
          EXPECT_FLOAT_EQ(plain::f32(a.main, sub.offset + plain::le32(a.main, sub.offset + 8)), a.quick[id - 1].parents.at(0));
        }
      }
      EXPECT_TRUE(calibration);
      EXPECT_DOUBLE_EQ(values.at(6), w.result.truth.frames[id - 1].t1);
      if (a.quick[id - 1].msLevel == 1) {
        const auto& p = *std::find_if(w.result.truth.precursors.begin(), w.result.truth.precursors.end(),
                                      [&](auto& x) { return x.frames.front() == id; });
        EXPECT_TRUE(parameters);
        EXPECT_DOUBLE_EQ(values.at(3), p.storedIsolationMz);
        EXPECT_EQ(values.at(2), p.charge);
        EXPECT_DOUBLE_EQ(values.at(4), p.isolationWidth);
        EXPECT_DOUBLE_EQ(values.at(1), p.collisionEnergy);
        EXPECT_EQ(values.at(5), 0);
        ++msmsChecked;
      } else {
        EXPECT_FALSE(parameters);
        EXPECT_EQ(values.count(3), 0u);
      }
    }
  }
  EXPECT_EQ(segment, 2u);
  EXPECT_EQ(msmsChecked, w.result.truth.precursors.size());
}

TEST(QdxConditions, FourierTransformVariablesGiveTheWidthsWritten) {
  Options o = fixtures::small();
  o.instrumentFamily = 513;
  fixtures::Written w(o);
  const plain::Acquisition& a = *w.files;
  const auto types = typesOf(header(a).declarations);
  const auto& decl = header(a).declarations;
  const plain::Block& k = firstOf(a, 0x2002);
  const auto pool = plain::pool(a.main, k.offset + 40, k.offset + k.size);
  std::map<std::uint16_t, double> values;
  for (const auto& e : plain::table(a.main, pool.front().offset, types).entries) {
    values[e.index] = e.doubles.empty() ? e.ints.at(0) : e.doubles.at(0);
  }
  const double lowMass = values.at(decl.at("MW_low").index);
  const double size = values.at(decl.at("TD").index);
  EXPECT_EQ(values.at(decl.at("DM").index), 1);
  const double c = 1024.0 / ((lowMass * 300.0) * size);
  // A line's width in m/z, read through the spectrum's calibration, is c x m/z^2.
  const plain::LineSpectrum line = plain::readLine(a.main, a.blockOf(1, 0x1002));
  ASSERT_FALSE(line.position.empty());
  const plain::Bytes& blob = a.quick[0].blob;
  for (std::size_t i = 0; i < line.position.size(); i += 5) {
    const double mz = plain::blobIndexToMz(blob, line.position[i]);
    const double width = plain::blobIndexToMz(blob, line.position[i] + line.width[i]) - mz;
    EXPECT_NEAR(width, c * mz * mz, 0.02 * c * mz * mz) << mz;
  }
}

}  // namespace
