/*
 * Generated acquisitions are read back into typed variable descriptions and per-condition
 * settings, which are then compared with the generator's plan for several instrument setups.
 * ReadAcquisition does the whole pass in its constructor: the extra file first, to number the
 * acquisition keys, then the main file up to the data start. The settings are built from those
 * descriptions and keys, so this order matters. The last test damages condition blocks and expects
 * the pass to end in a format error that names the main file.
 */
#include "synth_fixture.hpp"

#include "qdx2sql/qdx_file_walks.hpp"
#include "qdx2sql/qdxlib/analysis_header_block.hpp"
#include "qdx2sql/qdxlib/quick_info_entry_block.hpp"
#include "qdx2sql/qdxlib/segment_condition_block.hpp"
#include "qdx2sql/qdxlib/spectrum_condition_block.hpp"
#include "qdx2sql/variable_settings.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/test_support/log_capture.hpp>
#include <tims-data-reader/file_path_info.hpp>

#include <gtest/gtest.h>

#include <map>

namespace {

using qarn::io::AcquisitionKey;
using qarn::io::Qdx2SqlFileFormatError;
using qarn::io::QDXBlockedReader;
using qarn::io::qdx2sql::AcquisitionKeyMap;
using qarn::io::qdx2sql::documented_variables;
using qarn::io::qdx2sql::VariableDescriptions;
using qarn::io::qdx2sql::VariableSettings;
using qarn::io::qdx2sql::VariableType;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using synth_test::GeneratedAcquisition;
namespace QDX = QARN::io::QDX;

/// What a reader pass over a generated acquisition gives: the typed variables, the acquisition
/// keys of the extra file (ids in order of first appearance) and the settings of every condition.
struct ReadAcquisition {
  // Null until the 0x3001 block is read. The settings are built with this pointer, so that block
  // has to come before the condition blocks.
  std::shared_ptr<const VariableDescriptions> descriptions;
  // Shared between the settings and the tests, so that both look up a key under the same id.
  std::shared_ptr<AcquisitionKeyMap> keys = std::make_shared<AcquisitionKeyMap>();
  std::map<std::uint32_t, std::unique_ptr<VariableSettings>> segments;   // by segment number
  std::map<std::uint32_t, std::unique_ptr<VariableSettings>> spectra;    // by condition number
  std::map<std::uint32_t, std::vector<float>> parents;                   // by spectrum number
  std::string log;

  // The pass runs inside the log capture, so warnings raised while the descriptions are built end
  // up in log. A format error leaves through this constructor, which the damage test relies on.
  explicit ReadAcquisition(const GeneratedAcquisition& a) {
    log = capturedLog([&] { read(a); });
  }

 private:
  void read(const GeneratedAcquisition& a) {
    QDXBlockedReader extra(a.extraFile());
    qarn::io::walkExtraFile(extra, [&](QDXBlockedReader& r, std::uint64_t end) {
      QDX::QuickInfoEntryBlock q;
      q.Read(r, end);
      // The member order here is polarity, scan mode, acquisition mode, MS level. The lookup in
      // the settings test builds its key in the same order; swapping two members in one place
      // would make the lookup miss.
      const AcquisitionKey key{q.polarity(), q.scanMode(), q.acquisitionMode(), q.msLevel()};
      // Ids start at 1. Since C++17 the right side of an assignment is evaluated first, so size()
      // does not yet count the new key: the first key gets 1, the second 2. Repeated keys keep
      // their id.
      if (keys->count(key) == 0) (*keys)[key] = static_cast<std::int32_t>(keys->size() + 1);
      // The subscript creates an entry for each spectrum, so spectra without parent masses are
      // present with an empty list.
      q.GetParentMasses(parents[q.spectrumNumber()]);
    });
    QDXBlockedReader main(a.mainFile());
    qarn::io::walkMainFile(main, [&](const QDX::ResourceHeader& h, QDXBlockedReader& r) {
      if (h.type == 0x3001) {
        QDX::AnalysisHeaderBlock header;
        header.Read(r);
        descriptions = std::make_shared<VariableDescriptions>(*header.VariableDescriptions(), documented_variables,
                                                              true, std::set<std::string>{});
      } else if (h.type == 0x2001) {
        QDX::SegmentConditionBlock block;
        block.Read(r);
        // Stored under the number read from the block, not by position; a second block with the
        // same number would replace the first.
        segments[block.segmentNumber] = std::make_unique<VariableSettings>(descriptions, keys, block.pool);
      } else if (h.type == 0x2002) {
        QDX::SpectrumConditionBlock block;
        block.Read(r);
        spectra[block.conditionNumber] = std::make_unique<VariableSettings>(descriptions, keys, block.pool);
      }
      // Stops the walk at the data start. The conditions lie before it, so the spectrum blocks
      // need not be visited.
      return h.type != 0x0008;
    });
  }
};

// any_cast demands the exact stored type and throws otherwise, so each use checks the type along
// with the value: an int setting read as double fails instead of being converted. Key -1 asks for
// a setting that holds for all keys.
template <class T>
T valueOf(const VariableSettings& s, const std::string& name, std::int32_t key = -1) {
  return boost::any_cast<T>(s.getValue(name, key));
}

// A named change applied on top of the small options; the function pointer limits adjust to
// lambdas without captures.
struct Scenario {
  const char* name;
  void (*adjust)(qdxsynth::Options&);
};

const std::vector<Scenario> kScenarios = {
    {"default", [](qdxsynth::Options&) {}},
    {"mixed polarity, two segments",
     [](qdxsynth::Options& o) {
       o.polarity = qdxsynth::Polarity::Mixed;
       o.segments = 2;
     }},
    {"calibration segment", [](qdxsynth::Options& o) { o.calibrants = qdxsynth::CalibrantMode::Segment; }},
    {"Fourier-transform instrument", [](qdxsynth::Options& o) { o.instrumentFamily = 512; }},
};

TEST(GeneratedVariables, DescriptionsOfGeneratedAcquisitions) {
  for (const auto& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    qdxsynth::Options o = GeneratedAcquisition::small();
    scenario.adjust(o);
    const GeneratedAcquisition a(o);
    const ReadAcquisition r(a);
    const auto& v = *r.descriptions;
    // Documented variables under their fixed ids, whatever their index.
    EXPECT_EQ(v.getVariableInfo("Collision_Energy_Act")->variableId, 5);
    EXPECT_EQ(v.getVariableInfo("Quadrupole_IsolationResolution_Act")->variableId, 8);
    EXPECT_FALSE(v.isSupportedVariable(20));  // declared by no acquisition of the generator
    // The unsupported type is dropped with its warning.
    EXPECT_FALSE(v.getVariableInfo("Legacy_Flags"));
    EXPECT_EQ(linesOf(r.log, "WARN ", "qarn.io.qdx2sql.VariableDescriptions"),
              "Variable Legacy_Flags has unsupported type 7; skipping\n");
    // Other variables keep their index unless it is a documented id; fresh ids lie above all.
    std::int64_t largest = 22;
    // The bound starts at 22 and rises to the highest declared index. With a highest index of 40,
    // fresh ids must be 41 or more; with 10, the bound stays at 22.
    for (const auto& d : a.synth().variableDeclarations()) largest = std::max<std::int64_t>(largest, d.index);
    std::set<std::int64_t> ids;
    for (const auto& d : a.synth().variableDeclarations()) {
      const auto info = v.getVariableInfo(d.permanentName);
      // Variables dropped for their unsupported type have no info and take no id.
      if (!info) continue;
      // insert reports false for an id already in the set, so two variables sharing an id fail
      // here.
      EXPECT_TRUE(ids.insert(info->variableId).second) << d.permanentName;
      const bool documented = std::any_of(documented_variables.begin(), documented_variables.end(),
                                          [&](const auto& x) { return x.name == d.permanentName; });
      // Asks about the index, while the check above asks about the name. An undocumented variable
      // with index 5 collides, because 5 is the fixed id of Collision_Energy_Act, and it must
      // therefore move to a fresh id.
      const bool collides = std::any_of(documented_variables.begin(), documented_variables.end(),
                                        [&](const auto& x) { return x.id == d.index; });
      if (!documented && !collides) {
        EXPECT_EQ(info->variableId, d.index) << d.permanentName;
      }
      if (!documented && collides) {
        EXPECT_GT(info->variableId, largest) << d.permanentName;
      }
    }
    EXPECT_EQ(v.getVariableType("Calibration_MarkSegment"), VariableType::Int);
    // The bound is at least as high as each declared index, so an id above it shows that this
    // variable did not keep its own.
    EXPECT_GT(v.getVariableInfo("Calibration_MarkSegment")->variableId, largest);
    EXPECT_EQ(v.getVariableType("Lens_Voltages"), VariableType::DoubleVector);
    EXPECT_EQ(v.getVariableType("Scan_Labels"), VariableType::StringVector);
  }
}

TEST(GeneratedVariables, SettingsOfSegmentAndSpectrumConditions) {
  for (const auto& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    qdxsynth::Options o = GeneratedAcquisition::small();
    scenario.adjust(o);
    const GeneratedAcquisition a(o);
    const auto& s = a.synth();
    const ReadAcquisition r(a);

    ASSERT_FALSE(r.segments.empty());
    // Funnel_RF depends on the segment number, 351.0 in segment 1 and 352.0 in segment 2, so
    // settings filed under the wrong segment are noticed.
    for (const auto& [number, settings] : r.segments) {
      SCOPED_TRACE(number);
      // One setting for all keys, then the values of each key of the segment.
      EXPECT_EQ(boost::any_cast<double>(settings->getValue("Funnel_RF")), 350.0 + number);
      // This variable is set per key, so asking without a key is an error and not an empty result.
      EXPECT_THROW(settings->getValue("Digitizer_Summation"), std::runtime_error);
      std::set<std::int32_t> keyIds;
      for (std::uint32_t id = 1; id <= s.spectrumCount(); ++id) {
        const auto d = s.spectrum(id);
        if (d.segment != number) continue;
        // at() throws for a key that the extra file never showed, so a mismatch between plan and
        // file cannot slip through as a new id.
        const std::int32_t key = r.keys->at(AcquisitionKey{d.polarity, d.scanMode, d.acquisitionMode, d.msLevel});
        keyIds.insert(key);
        EXPECT_EQ(valueOf<std::int32_t>(*settings, "Digitizer_Summation", key), 4);
        EXPECT_EQ(valueOf<std::int32_t>(*settings, "Calibration_MarkSegment", key), d.calibration ? 1 : 0);
        EXPECT_EQ(valueOf<std::vector<std::int32_t>>(*settings, "Detector_Gain_Steps", key),
                  (std::vector<std::int32_t>{1, 2, 4, 8}));
        EXPECT_EQ(valueOf<std::vector<double>>(*settings, "Lens_Voltages", key), (std::vector<double>{12.5, -3.25, 0.0}));
        // The empty middle text must keep its place; losing it would shift the last name to
        // position 1.
        EXPECT_EQ(valueOf<std::vector<std::string>>(*settings, "Method_Step_Names", key),
                  (std::vector<std::string>{"Equilibrate", "", d.msLevel ? "MSMS" : "MS"}));
      }
      // The settings hold one value per distinct key, not per spectrum: ten spectra sharing two
      // keys give a count of 2.
      EXPECT_EQ(settings->getValues().count("Digitizer_Summation"), keyIds.size());
      EXPECT_EQ(settings->getValues().count("Legacy_Flags"), 0u);
    }

    // There is one condition per spectrum, which is why the condition number serves below as the
    // spectrum number for the plan and the parent masses.
    ASSERT_EQ(r.spectra.size(), s.spectrumCount());
    for (const auto& [id, settings] : r.spectra) {
      SCOPED_TRACE(id);
      const auto d = s.spectrum(id);
      // Spectrum conditions hold no per-key values, so each setting is filed under -1 and valueOf
      // works without a key.
      for (const auto& [name, keyed] : settings->getValues()) EXPECT_EQ(keyed.first, -1) << name;
      EXPECT_EQ(valueOf<std::vector<std::string>>(*settings, "Scan_Labels"),
                (std::vector<std::string>{d.msLevel ? "MS2" : "MS1", "centroid"}));
      EXPECT_EQ(valueOf<std::vector<double>>(*settings, "Mass_Window").size(), 2u);
      if (!o.fourierTransform()) {
        EXPECT_EQ(valueOf<double>(*settings, "TOF_DeviceTempCurrentValue1"), d.t1);
      }
      // A variable that the condition does not set comes back as an empty any, without an
      // exception. The remaining checks need an isolation mass, so these spectra end here.
      if (d.msLevel == 0) {
        EXPECT_TRUE(settings->getValue("MSMS_IsolationMass_Act").empty());
        continue;
      }
      const auto& parents = r.parents.at(id);
      ASSERT_EQ(parents.size(), 1u);
      const double isolation = valueOf<double>(*settings, "MSMS_IsolationMass_Act");
      // The parent masses are floats while the setting is a double. A value such as 500.1 differs
      // between the two types, so the double is narrowed before the exact comparison.
      EXPECT_EQ(static_cast<float>(isolation), parents[0]);
      // The limit itself belongs to the lower side: 700.0 expects 2.0, and only larger masses
      // expect 3.0.
      EXPECT_EQ(valueOf<double>(*settings, "Quadrupole_IsolationResolution_Act"), isolation > 700 ? 3.0 : 2.0);
      EXPECT_GE(valueOf<std::int32_t>(*settings, "MSMS_PreCursorChargeState"), 1);
    }
  }
}

TEST(GeneratedVariables, DamagedConditionsEndWithAFormatErrorNamingTheMainFile) {
  struct Case {
    const char* name;
    void (*damage)(qdxsynth::DamageOptions&);
    // Searched for anywhere in the error text, so it may leave out the positions that some
    // messages contain.
    const char* message;
  };
  const std::vector<Case> cases = {
      {"condition size 0", [](qdxsynth::DamageOptions& d) { d.zeroBlockSize = true; },
       "Error while verifying block size: 0 bytes is less than its 8-byte header"},
      {"condition size below its fixed part", [](qdxsynth::DamageOptions& d) { d.shortBlockSize = true; },
       "has size 20, less than its fixed part of 40 bytes"},
      {"pool table size 0", [](qdxsynth::DamageOptions& d) { d.poolZeroBlockSize = true; },
       "has size 0, less than its 8-byte header"},
      {"typed entry size below its fixed part", [](qdxsynth::DamageOptions& d) { d.entryShortSize = true; },
       "typed table entry at position"},
      {"condition version", [](qdxsynth::DamageOptions& d) { d.wrongVersion = true; },
       "expected version: 49056, got: 49057"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qdxsynth::Options o = GeneratedAcquisition::small();
    c.damage(o.damage);
    const GeneratedAcquisition a(o);
    try {
      // Constructing the object is the whole test step, because the files are read in the
      // constructor.
      const ReadAcquisition r(a);
      // FAIL returns from the test function, so the cases after one that raises no error are not
      // run.
      FAIL() << "no error";
    } catch (const Qdx2SqlFileFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      const std::string* file = qarn::io::tims::attachedFilePath(e);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(*file, a.mainFile());
    }
  }
}

}  // namespace
