#!/usr/bin/env python3
"""Writes src/builtin_element_data.cpp, the element and isotope table compiled into chemicaltools.

The build never runs this script; its output is committed. Run it by hand when the table changes:

    npm pack chemical-elements@2.3.3 && tar xzf chemical-elements-2.3.3.tgz
    python3 libs/chemicaltools/data/generate_builtin_elements.py package \
        libs/chemicaltools/src/builtin_element_data.cpp

Sources of the numbers
----------------------
* Isotope masses and representative isotopic compositions: the npm package "chemical-elements",
  version 2.3.3 (MIT licence, file src/elementsAndIsotopes.ts). Its masses are those of the 2016
  atomic mass evaluation (AME2016) as the NIST compilation "Atomic Weights and Isotopic
  Compositions" prints them, and its abundances are that compilation's representative isotopic
  compositions (IUPAC). The package's mass-number runs are the ones this table lists.
* The rows written out in KEY_ROWS below carry the full AME2016 digits; where the package prints
  fewer digits (see FEWER_DIGITS_IN_SOURCE) the key row's value is used, after checking that it
  rounds to the package's value.
* DEVIATIONS: abundances this system has always stored instead of the standard compositions.
* VALENCES: the system's own valence table.
* Modern symbols of elements 113, 115, 117 and 118 are written with their temporary names.

The script checks every run, bound and key row and stops with an error when the package
disagrees with them.
"""

import json
import re
import sys
from decimal import Decimal
from pathlib import Path

SOURCE_PACKAGE = "chemical-elements"
SOURCE_VERSION = "2.3.3"

RENAMES = {"Nh": "Uut", "Mc": "Uup", "Ts": "Uus", "Og": "Uuo"}

# Contiguous mass-number runs per entry (the count of isotopes is the length of the run).
RUNS = """H 1-7 He 3-10 Li 3-13 Be 5-16 B 6-21 C 8-23 N 10-25 O 12-28 F 14-31 Ne 16-34 Na 18-37
Mg 19-40 Al 21-43 Si 22-45 P 24-47 S 26-49 Cl 28-51 Ar 30-53 K 32-56 Ca 34-58 Sc 36-61 Ti 38-63
V 40-66 Cr 42-68 Mn 44-71 Fe 45-74 Co 47-76 Ni 48-79 Cu 52-82 Zn 54-85 Ga 56-87 Ge 58-90
As 60-92 Se 64-95 Br 67-98 Kr 69-101 Rb 71-103 Sr 73-107 Y 76-109 Zr 78-112 Nb 81-115
Mo 83-117 Tc 85-120 Ru 87-124 Rh 89-126 Pd 91-128 Ag 93-130 Cd 95-133 In 97-135 Sn 99-138
Sb 103-140 Te 105-143 I 107-145 Xe 109-148 Cs 112-151 Ba 114-153 La 116-155 Ce 119-157
Pr 121-159 Nd 124-161 Pm 126-163 Sm 128-165 Eu 130-167 Gd 133-169 Tb 135-171 Dy 138-173
Ho 140-175 Er 142-177 Tm 144-179 Yb 148-181 Lu 150-185 Hf 153-189 Ta 155-192 W 157-194
Re 159-198 Os 161-202 Ir 164-204 Pt 166-206 Au 169-210 Hg 171-216 Tl 176-218 Pb 178-220
Bi 184-224 Po 186-227 At 191-229 Rn 193-231 Fr 199-233 Ra 201-235 Ac 206-237 Th 208-239
Pa 212-241 U 217-243 Np 219-245 Pu 228-247 Am 230-249 Cm 232-252 Bk 234-254 Cf 237-256
Es 239-258 Fm 241-260 Md 245-262 No 248-264 Lr 251-266 Rf 253-268 Db 255-270 Sg 258-273
Bh 260-275 Hs 263-277 Mt 265-279 Ds 267-281 Rg 272-283 Cn 276-285 Uut 278-287 Fl 285-289
Uup 287-291 Lv 289-293 Uus 291-294 Uuo 293-295 D 2-2 T 3-3"""

# Isotopes with the digits this table keeps: (mass number, mass text, abundance text or None).
# For these entries every isotope not named here has abundance 0.
KEY_ROWS = {
    "H": [(1, "1.00782503223", "0.999885"), (2, "2.01410177812", "0.000115"),
          (3, "3.01604927791", None), (4, "4.026431864", None)],
    "D": [(2, "2.01410177812", "0.000115")],
    "T": [(3, "3.01604927791", None)],
    "C": [(12, "12", "0.9893"), (13, "13.00335483507", "0.0107")],
    "N": [(14, "14.00307400443", "0.99636"), (15, "15.00010889888", "0.00364")],
    "O": [(16, "15.99491461957", "0.99757"), (17, "16.9991317565", "0.00038"),
          (18, "17.99915961286", "0.00205")],
    "P": [(31, "30.97376199842", "1")],
    "S": [(32, "31.97207117441", "0.9499"), (33, "32.97145890982", "0.0075"),
          (34, "33.967867004", "0.0425"), (36, "35.967080706", "0.0001")],
    "Cl": [(35, "34.968852682", "0.7576"), (37, "36.965902602", "0.2424")],
    "Br": [(79, "78.918337579", "0.5069"), (81, "80.91628969", "0.4931")],
}

# Abundances stored instead of the standard compositions; unnamed isotopes get 0.
DEVIATIONS = {
    "Ar": {36: "0.003", 40: "0.996"},
    "Ni": {58: "0.68", 60: "0.262", 61: "0.011", 62: "0.036", 64: "0.009"},
    "La": {139: "0.999"},
    "Nd": {142: "0.271", 143: "0.121", 144: "0.237", 145: "0.082", 146: "0.171", 148: "0.057",
           150: "0.056"},
    "Yb": {168: "0.001", 170: "0.029", 171: "0.1409", 172: "0.2168", 173: "0.161", 174: "0.32",
           176: "0.129"},
    "Lu": {175: "0.974", 176: "0.025"},
    "Ta": {181: "0.999"},
    "Pt": {192: "0.007", 194: "0.3286", 195: "0.3378", 196: "0.2521", 198: "0.073"},
}

# Entries that list no abundance at all (besides T): checked against the package.
WITHOUT_ABUNDANCE = {43, 61} | set(range(84, 90)) | set(range(93, 119))

# Compositions the package must carry as they are.
CHECKED_COMPOSITIONS = {
    "Th": {232: "1"}, "Pa": {231: "1"}, "Bi": {209: "1"},
    "U": {234: "0.000054", 235: "0.007204", 238: "0.992742"},
}

VALENCES = [
    ("0", "He Ne Ar Kr Xe Rn " + " ".join(f"#{z}" for z in range(104, 119))),
    ("1", "H Li Na K Rb Ag Cs At Fr D T"),
    ("2", "Be Mg Ca Ni Zn Sr Cd Ba Ra No"),
    ("3", "Al Sc Ga Y In La Pr Pm Sm Eu Gd Dy Ho Er Tm Yb Lu Ac Np Pu Am Cm Bk Cf Es Fm Md Lr"),
    ("4", "C Zr Rh Hf Th"),
    ("5", "Ta Pa"),
    ("6", "Tc W"),
    ("-1", "F"),
    ("-2", "O"),
    ("-3", "B"),
    ("-4 4", "Si"),
    ("1 2", "Cu Hg"),
    ("1 3", "Au Tl"),
    ("2 3", "Fe Co"),
    ("2 4", "Pd Sn Pb Po"),
    ("3 4", "Ce Nd Tb"),
    ("3 5", "Nb Bi"),
    ("3 6", "Mo"),
    ("-4 2 4", "Ge"),
    ("-3 3 5", "As Sb"),
    ("-2 4 6", "Se Te"),
    ("-1 1 5", "Br"),
    ("2 3 4", "Ti"),
    ("2 3 6", "Cr"),
    ("2 4 6", "Pt"),
    ("2 4 7", "Mn"),
    ("3 4 6", "Ir U"),
    ("3 4 8", "Ru"),
    ("4 6 7", "Re"),
    ("-3 1 3 5", "P"),
    ("-2 2 4 6", "S"),
    ("-1 1 5 7", "I"),
    ("2 3 4 5", "V"),
    ("3 4 6 8", "Os"),
    ("-1 1 3 5 7", "Cl"),
    ("-3 -2 -1 2 3 4 5", "N"),
]

ISOTOPE_RE = re.compile(
    r"\{\s*nominal:\s*(\d+),\s*mass:\s*([0-9.eE+-]+)(?:,\s*abundance:\s*([0-9.eE+-]+))?\s*\}")
NUMBER_RE = re.compile(r"^\s*number:\s*(\d+),")
SYMBOL_RE = re.compile(r"^\s*symbol:\s*'([A-Za-z]+)',")


def fail(message):
    sys.exit(f"generate_builtin_elements: {message}")


def read_package(package_dir):
    meta = json.loads((package_dir / "package.json").read_text())
    if meta.get("name") != SOURCE_PACKAGE or meta.get("version") != SOURCE_VERSION:
        fail(f"expected {SOURCE_PACKAGE} {SOURCE_VERSION}, found {meta.get('name')} {meta.get('version')}")
    elements = []
    current = None
    for line in (package_dir / "src" / "elementsAndIsotopes.ts").read_text().splitlines():
        if m := NUMBER_RE.match(line):
            current = {"number": int(m.group(1)), "isotopes": []}
            elements.append(current)
        elif m := ISOTOPE_RE.search(line):
            current["isotopes"].append((int(m.group(1)), m.group(2), m.group(3)))
        elif m := SYMBOL_RE.match(line):
            current["symbol"] = m.group(1)
    if len(elements) != 118:
        fail(f"expected 118 elements in the package, found {len(elements)}")
    return elements


def decimals(text):
    return max(0, -Decimal(text).as_tuple().exponent)


def agrees(full, printed):
    """True when the full-digit value rounds to the value the source prints."""
    return round(Decimal(full), decimals(printed)) == Decimal(printed)


def parse_runs():
    tokens = RUNS.split()
    runs = {}
    for symbol, run in zip(tokens[0::2], tokens[1::2]):
        first, last = (int(x) for x in run.split("-"))
        runs[symbol] = (first, last)
    return runs


def parse_valences(symbols_by_number):
    table = {}
    for values, names in VALENCES:
        for name in names.split():
            symbol = symbols_by_number[int(name[1:])] if name.startswith("#") else name
            if symbol in table:
                fail(f"valences of {symbol} listed twice")
            table[symbol] = [int(v) for v in values.split()]
    return table


def build_entries(package):
    runs = parse_runs()
    entries = []
    fewer_digits = []
    for element in package:
        symbol = RENAMES.get(element["symbol"], element["symbol"])
        isotopes = [[n, mass, abundance or "0"] for n, mass, abundance in element["isotopes"]]
        entries.append({"symbol": symbol, "z": element["number"], "isotopes": isotopes})

    by_symbol = {e["symbol"]: e for e in entries}
    hydrogen = by_symbol["H"]
    for symbol, mass_number in (("D", 2), ("T", 3)):
        source = next(i for i in hydrogen["isotopes"] if i[0] == mass_number)
        entry = {"symbol": symbol, "z": 1, "isotopes": [[mass_number, source[1], "0"]]}
        entries.append(entry)
        by_symbol[symbol] = entry

    for entry in entries:
        first, last = runs[entry["symbol"]]
        numbers = [i[0] for i in entry["isotopes"]]
        if numbers != list(range(first, last + 1)):
            fail(f"{entry['symbol']}: source run {numbers[0]}-{numbers[-1]} is not {first}-{last}")

    for symbol, rows in KEY_ROWS.items():
        entry = by_symbol[symbol]
        for isotope in entry["isotopes"]:
            isotope[2] = "0"
        for number, mass, abundance in rows:
            isotope = next(i for i in entry["isotopes"] if i[0] == number)
            if not agrees(mass, isotope[1]):
                fail(f"{symbol} {number}: key-row mass {mass} disagrees with source {isotope[1]}")
            if decimals(mass) > decimals(isotope[1]):
                fewer_digits.append(f"{number}{symbol}: source {isotope[1]}, stored {mass}")
            isotope[1] = mass
            isotope[2] = abundance or "0"

    for symbol, abundances in DEVIATIONS.items():
        for isotope in by_symbol[symbol]["isotopes"]:
            isotope[2] = abundances.get(isotope[0], "0")

    for symbol, abundances in CHECKED_COMPOSITIONS.items():
        stored = {i[0]: i[2] for i in by_symbol[symbol]["isotopes"] if Decimal(i[2]) != 0}
        if {k: Decimal(v) for k, v in stored.items()} != {k: Decimal(v) for k, v in abundances.items()}:
            fail(f"{symbol}: source composition {stored} differs from {abundances}")
    for entry in entries:
        if entry["z"] in WITHOUT_ABUNDANCE and any(Decimal(i[2]) != 0 for i in entry["isotopes"]):
            fail(f"{entry['symbol']}: source lists abundances, expected none")

    valences = parse_valences({e["z"]: e["symbol"] for e in entries if e["symbol"] not in ("D", "T")})
    for entry in entries:
        entry["valences"] = valences.pop(entry["symbol"])
    if valences:
        fail(f"valences for unknown entries {sorted(valences)}")
    return entries, fewer_digits


def check_bounds(entries):
    counts = [len(e["isotopes"]) for e in entries]
    valence_counts = [len(e["valences"]) for e in entries]
    expected = (120, 3354, 1, 46, 190, 1, 7)
    found = (len(entries), sum(counts), min(counts), max(counts), sum(valence_counts),
             min(valence_counts), max(valence_counts))
    if found != expected:
        fail(f"bounds {found} differ from {expected}")
    for entry in entries:
        for number, mass, _ in entry["isotopes"]:
            if abs(Decimal(mass) - number) > Decimal("0.22"):
                fail(f"{number}{entry['symbol']}: mass {mass} is more than 0.22 u from its mass number")


def cpp_double(text):
    value = Decimal(text)
    return text if ("." in text or "e" in text.lower()) else f"{value}.0"


def write_source(entries, fewer_digits, out):
    lines = [
        "// Generated by libs/chemicaltools/data/generate_builtin_elements.py; do not edit by hand.",
        f"// Isotope masses and compositions: npm package {SOURCE_PACKAGE} {SOURCE_VERSION} (MIT licence),",
        "// i.e. AME2016 masses and the representative isotopic compositions of the NIST compilation",
        "// \"Atomic Weights and Isotopic Compositions\"; key rows with full AME2016 digits, the stored",
        "// abundance deviations and the valences as listed in the script.",
        "// Key-row masses that carry more digits than the package prints:",
    ]
    lines += [f"//   {note}" for note in fewer_digits]
    lines += [
        "#include \"builtin_element_data.hpp\"",
        "",
        "namespace qarn::algorithm::builtin_elements {",
        "",
        "// Mass (u) and abundance (mole fraction, as stored, not normalised) of every listed isotope.",
        "const IsotopeRow kIsotopes[] = {",
    ]
    for entry in entries:
        for number, mass, abundance in entry["isotopes"]:
            lines.append(f"    {{{cpp_double(mass)}, {cpp_double(abundance)}}},  // {number}{entry['symbol']}")
    lines += ["};", "", "const int kValences[] = {"]
    for entry in entries:
        lines.append(f"    {', '.join(str(v) for v in entry['valences'])},  // {entry['symbol']}")
    lines += ["};", "", "// Symbol, atomic number, first isotope, isotope count, first valence, valence count.",
              "const ElementRow kElements[] = {"]
    isotope_index = 0
    valence_index = 0
    for entry in entries:
        n_iso = len(entry["isotopes"])
        n_val = len(entry["valences"])
        lines.append(f"    {{\"{entry['symbol']}\", {entry['z']}, {isotope_index}, {n_iso}, {valence_index}, {n_val}}},")
        isotope_index += n_iso
        valence_index += n_val
    lines += [
        "};",
        "",
        "std::span<const ElementRow> elements() { return kElements; }",
        "std::span<const IsotopeRow> isotopes() { return kIsotopes; }",
        "std::span<const int> valences() { return kValences; }",
        "",
        "}  // namespace qarn::algorithm::builtin_elements",
        "",
    ]
    out.write_text("\n".join(lines))


def main():
    if len(sys.argv) != 3:
        fail("usage: generate_builtin_elements.py <chemical-elements package dir> <output .cpp>")
    entries, fewer_digits = build_entries(read_package(Path(sys.argv[1])))
    check_bounds(entries)
    write_source(entries, fewer_digits, Path(sys.argv[2]))
    for note in fewer_digits:
        print(f"more digits than the source: {note}")


if __name__ == "__main__":
    main()
