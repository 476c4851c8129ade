#include <chemicaltools/perio_tab.hpp>

#include <mutex>
#include <ostream>

namespace qarn::algorithm {

namespace {

// Where the numbers come from; the valences are this system's own.
char const* const kPrintOutHeader[] = {
    "# Except for the valences these data are based on the values published on",
    "# the web pages of the compilation Atomic Weights and Isotopic Compositions , Version 3.0, July 2010",
    "# Please refer to the compilation's version-history web page for the version history",
    "#",
    "# The compilation's authors (2010),",
    "#Atomic Weights and Isotopic Compositions (version 3.0).",
    "#[Online] Available: the compilation's web pages [2010, 07 15].",
    "#National Institute of Standards and Technology, Gaithersburg, MD.",
    "#",
    "#Originally published as the authors of the atomic-weights report, Atomic Weights of the Elements 2007, ",
    "#Pure Appl. Chem. 81(11), 2131 (2009);",
    "# The authors of the isotopic-compositions report,",
    "#Isotopic Compositions of the Elements, 2001, J. Phys. Chem. Ref. Data 34(1), 57 (2005); and",
    "# The authors of the mass evaluation, The 2003 Atomic Mass Evaluation, Nuclear Physics A 729(1), 337 (2003).",
};

constexpr std::streamsize kPrintPrecision = 14;

}  // namespace

void PerioTab::PrintOut(std::ostream& os) const {
  for (char const* line : kPrintOutHeader) os << line << std::endl;
  os.precision(kPrintPrecision);
  std::shared_lock<std::shared_mutex> const lock(mutex_);
  for (auto const& [key, element] : atoms) {
    element->PrintOut(os);
    os << std::endl;
  }
}

void PerioTab::PrintOutModified(std::ostream& os) const {
  os << "# User-defined elements (elements with modified isotopic abundance)" << std::endl;
  os.precision(kPrintPrecision);
  std::shared_lock<std::shared_mutex> const lock(mutex_);
  for (auto const& [key, element] : atoms) {
    if (!element->isUserDefined) continue;
    element->PrintOut(os);
    os << std::endl;
  }
}

}  // namespace qarn::algorithm
