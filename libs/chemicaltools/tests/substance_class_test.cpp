/*
 * Pins the mapping between substance class words, enumeration values and their integer numbers,
 * where an unknown word throws and an unknown value gives an empty text.
 */
#include <chemicaltools/averagepatterns/substance_class.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qarn::algorithm {
namespace {

TEST(SubstanceClass, WordsAndValuesMapBothWays) {
  struct Case {
    char const* word;
    SubstanceClass::name value;
    int number;
  };
  for (Case c : {Case{"peptides", SubstanceClass::Peptides, 0}, Case{"glycans", SubstanceClass::Glycans, 1},
                 Case{"small molecules", SubstanceClass::SmallMolecules, 2},
                 Case{"oligonucleotides", SubstanceClass::Oligonucleotides, 3}}) {
    EXPECT_EQ(SubstanceClass::fromString(c.word), c.value) << c.word;
    // Fixing the numbers makes a reordering of the enumerators fail here, even if the words still
    // map correctly.
    EXPECT_EQ(static_cast<int>(c.value), c.number) << c.word;
    EXPECT_EQ(SubstanceClass::toString(c.value), c.word);
  }
}

TEST(SubstanceClass, OtherWordsAreRefusedWithTheWordAfterAnOpenQuote) {
  // Words must match exactly: case, singular form, outer or doubled spaces and underscores are not
  // forgiven, and the empty word is refused too.
  for (std::string word : {"Peptides", "peptide", " peptides", "peptides ", "small_molecules", "smallmolecules",
                           "small  molecules", ""}) {
    try {
      SubstanceClass::fromString(word);
      ADD_FAILURE() << "accepted '" << word << "'";
    } catch (std::invalid_argument const& e) {
      EXPECT_EQ(std::string(e.what()), "There is no SubstanceClass named '" + word);
    }
  }
}

TEST(SubstanceClass, ValuesOutsideTheEnumerationHaveNoWord) {
  // The value 4 is the first one past Oligonucleotides, which is 3; the answer is an empty text,
  // not an exception.
  EXPECT_EQ(SubstanceClass::toString(static_cast<SubstanceClass::name>(4)), "");
  EXPECT_EQ(SubstanceClass::toString(static_cast<SubstanceClass::name>(7)), "");
  EXPECT_EQ(SubstanceClass::toString(static_cast<SubstanceClass::name>(-1)), "");
}

}  // namespace
}  // namespace qarn::algorithm
