#!/usr/bin/env python3
"""Writes content/spelling/frequency.txt, how often each French word is met, for the editor's
choice between two accented spellings of a word typed without its accents ("apres": « après »,
not « âpres »). The counts come from the French the stand-in's own content says; the few common
words of a learner's day that the content does not happen to use are added from a short list
below, each as if met a few times. Run it again after the content changes:
    python3 devserver/spelling.py
"""
import collections
import json
import pathlib
import re

HERE = pathlib.Path(__file__).resolve().parent
CONTENT = HERE / "content"
OUT = CONTENT / "spelling" / "frequency.txt"

# Common words of school, work, health and town life that learners write and the content may
# lack; each stands for the everyday spelling of its unaccented form.
EVERYDAY = """
récréation après déjà très où là voilà être même problème école élève élèves
hôpital hôpitaux médecin pharmacie fenêtre forêt tête fête bientôt plutôt aussitôt
général généralement réunion réponse répondre réfléchir préférer préféré préférée
éléphant été étudiant étudiante étudiants étudier études année années journée soirée
matinée idée idées café thé numéro téléphone télévision métier carrière collègue
collègues sécurité santé société électricité qualité quantité liberté égalité
différent différente différence intéressant intéressante intérêt génial réel réelle
régulier régulièrement première premier dernière deuxième troisième à côté
pâtes gâteau château bâtiment théâtre hôtel hôtesse goûter goût coûte coûter
sûr sûre sûrement dû reçu reçue mère père frère sœur grand-mère grand-père
fièvre lèvre rivière bibliothèque bibliothécaire infirmière infirmier épicerie
boulangère boulanger pâtisserie crème pièce pièces siège système modèle
""".split()
EVERYDAY_COUNT = 5


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for v in value.values():
            yield from strings(v)
    elif isinstance(value, list):
        for v in value:
            yield from strings(v)


def main():
    counts = collections.Counter()
    for path in sorted(CONTENT.rglob("*.json")):
        # Help in other languages and the progress tables hold no French to count.
        if re.search(r"\.(hi|pa)\.json$", path.name) or "progress" in path.parts:
            continue
        for text in strings(json.loads(path.read_text(encoding="utf-8"))):
            for word in re.findall(r"[^\W\d_]+", text.lower()):
                counts[word] += 1
    for word in EVERYDAY:
        counts[word.lower()] = max(counts[word.lower()], EVERYDAY_COUNT)
    # Only words that carry an accent or a cedilla can be chosen between; the others would
    # only make the file longer.
    kept = sorted((w, n) for w, n in counts.items() if re.search(r"[àâäéèêëîïôöùûüÿç]", w))
    OUT.write_text("".join(f"{w}\t{n}\n" for w, n in kept), encoding="utf-8")
    print(f"{len(kept)} words written to {OUT.relative_to(HERE.parent)}")


if __name__ == "__main__":
    main()
