"""The stand-in editor's French grammar checker (Debian's python3-grammalecte), kept running
by the stand-in for as long as it runs: one JSON object a line on stdin, one answer a line
on stdout, in the same order.

    {"text": "..."}  →  {"errors": [{"start", "end", "rule", "type", "message", "suggestions"}]}

start and end count UTF-16 code units, as the stand-in's strings do. Each line of the text is
checked as a paragraph of its own. Only grammar is checked: typography, capitals and the
spelling dictionary are the stand-in's own business. The first line written is
{"ready": true} once the checker is loaded. End of input ends it: so it ends with the
stand-in, however that ends.
"""
import json
import sys


def utf16(text, index):
    return len(text[:index].encode("utf-16-le")) // 2


def main():
    try:
        import grammalecte
    except ImportError:
        print(json.dumps({"ready": False, "why": "the grammalecte module is missing"}), flush=True)
        return 1
    checker = grammalecte.GrammarChecker("fr")
    # Typography and style are no slips of a learner's French.
    checker.getGCEngine().setOptions({
        "typo": False, "apos": False, "esp": False, "nbsp": False, "num": False, "unit": False,
        "maj": False, "minis": False, "virg": False, "eepi": False, "nf": False, "chim": False,
        "date": False, "bs": False, "pleo": False, "poncfin": False, "latex": False, "md": False,
    })
    print(json.dumps({"ready": True}), flush=True)
    for line in sys.stdin:
        try:
            text = json.loads(line).get("text", "")
        except (ValueError, AttributeError):
            text = ""
        errors = []
        offset = 0
        for paragraph in text.split("\n"):
            if paragraph.strip():
                grammar, _ = checker.getParagraphErrors(paragraph, bSpellSugg=False)
                for e in grammar:
                    start = offset + e["nStart"]
                    end = offset + e["nEnd"]
                    errors.append({
                        "start": utf16(text, start),
                        "end": utf16(text, end),
                        "rule": e["sRuleId"],
                        "type": e.get("sType", ""),
                        "message": e["sMessage"],
                        "suggestions": e["aSuggestions"],
                    })
            offset += len(paragraph) + 1
        sys.stdout.write(json.dumps({"errors": errors}, ensure_ascii=False) + "\n")
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
