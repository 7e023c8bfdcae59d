#!/usr/bin/python3
"""The stand-in's French, read by the Grammalecte checker: every French line of the content
(each "fr" member, a text or its two registers) must pass its grammar rules and its
dictionary. Typography is left out (the content writes straight apostrophes and plain spaces
on purpose). What the checker flags and a French teacher signs is listed below, each with
why; anything else fails with the file, the place and the checker's message.

    /usr/bin/python3 tests/scripts/content_french.py devserver/content
"""
import json
import pathlib
import re
import sys

try:
    import grammalecte
except ImportError:
    sys.exit("the Grammalecte checker is missing (Debian's python3-grammalecte; scripts/install-deps installs it)")

# (rule, the words flagged): right as written.
SIGNED = {
    ("g3__gn_start_2m__b1_a1_1", "Roux"),  # « Madame Roux »: a family name, not the adjective
    ("doublon", "là là"),  # « Oh là là »
    ("doublon", "cinq cinq"),  # a telephone number read digit by digit
    ("doublon", "douze douze"),
    ("g3__gn_det_epi_plur_2m_virg__b1_a1_1", "parfait"),  # « Vos fiches de paie, parfait. »: an interjection
}
# Names of people and places the dictionary does not have.
NAMES = {"Benali", "Gagnon", "Moncton", "Priya", "Singh", "Tremblay"}


def french_lines(value, at, out):
    if isinstance(value, dict):
        for key, item in value.items():
            if key == "fr" and isinstance(item, str):
                out.setdefault(item, at + "/fr")
            elif key == "fr" and isinstance(item, dict):
                for register, text in item.items():
                    if isinstance(text, str):
                        out.setdefault(text, at + "/fr/" + register)
            else:
                french_lines(item, at + "/" + key, out)
    elif isinstance(value, list):
        for i, item in enumerate(value):
            french_lines(item, at + "/" + str(i), out)


def main():
    content = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "devserver/content")
    lines = {}
    for path in sorted(content.rglob("*.json")):
        if re.search(r"\.(hi|pa)\.json$", path.name):
            continue
        french_lines(json.loads(path.read_text(encoding="utf-8")), str(path.relative_to(content)), lines)
    if len(lines) < 100:
        sys.exit(f"only {len(lines)} French lines found under {content}")

    checker = grammalecte.GrammarChecker("fr")
    checker.getGCEngine().setOptions(
        {"typo": False, "apos": False, "nbsp": False, "esp": False, "num": False, "unit": False, "maj": False})
    faults = []
    for text, at in lines.items():
        grammar, spelling = checker.getParagraphErrors(text, bSpellSugg=False)
        for e in grammar:
            words = text[e["nStart"]:e["nEnd"]].strip()
            if (e["sRuleId"], words) not in SIGNED:
                faults.append(f"{at}: « {text} »: « {words} »: {e['sMessage']} ({e['sRuleId']})")
        for e in spelling:
            if e["sValue"] not in NAMES:
                faults.append(f"{at}: « {text} »: « {e['sValue']} » is not in the dictionary")
    for fault in faults:
        print(fault)
    print(f"{len(lines)} French lines read, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
