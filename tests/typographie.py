#!/usr/bin/env python3
"""Walks every French text of the program's sources (the string literals of its C++ files) and of
its manual pages, and fails on what a French reader would see as a fault: a space that lets a line
break before « : ; ? ! » or inside « », a straight apostrophe in an elision (« l'adresse »), and
« CVs » (CV is invariable).

The window's own texts and its printed sheet (window/, cv/, print/) are left as they stand.
Usage: tests/typographie.py PROJECT_FOLDER
"""

import pathlib
import re
import sys

NBSP = "\u00a0"  # before « : », inside « »
NNBSP = "\u202f"  # before « ; ? ! »

FOLDERS = ["app", "configuration", "station", "programmation", "toolkit", "tools", "reseau", "essai", "jmri"]
LEFT_AS_THEY_STAND = {"window", "cv", "print"}

# A literal is French when it holds a letter or a sign of French, or one of its short words.
FRENCH = re.compile(
    r"[àâçéèêëîïôûùüÿœÀÂÇÉÈÊËÎÏÔÛÙÜŸŒ«»]|\b(le|la|les|de|des|du|un|une|est|pas|et|ou|dans|sur|pour|aucune?)\b"
)
ELISION = re.compile(r"\b(?:[lLdDnNsScCjJmMtT]|[qQ]u|[jJ]usqu|[lL]orsqu|[pP]uisqu)'(?=\w)")
# A piece of a French sentence put together from several literals: « " : " », « "Usage : " ».
PUNCTUATION = re.compile(r"(?:^|\S) [:;?!](?=\s|$)")

FAULTS = [
    (re.compile(r"(?:(?<=\S)|^) :"), "espace sécable avant « : »"),
    (re.compile(r"(?:(?<=\S)|^) [;?!]"), "espace sécable avant « ; », « ? » ou « ! »"),
    (re.compile(r"(?<=\S)[" + NBSP + r"][;?!]"), "espace insécable large avant « ; », « ? » ou « ! »"),
    (re.compile(r"« "), "espace sécable après « « »"),
    (re.compile(r" »"), "espace sécable avant « » »"),
    (re.compile(r"\bCVs\b"), "« CVs » : CV est invariable"),
    (ELISION, "apostrophe droite"),
]

LITERAL = re.compile(r'(?<![\w\'])(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')


RAW = re.compile(r'R"([^(\s]*)\((.*?)\)\1"', re.S)


def mask_raw(text):
    """The text with each raw string literal's content blanked out, its length and lines kept: a raw
    string's quotes would otherwise be taken for the ends of ordinary literals."""
    return RAW.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def literals(text):
    text = mask_raw(text)
    # Comments are not shown to anyone: they are taken out first, keeping the line numbers.
    text = re.sub(r"//[^\n]*", lambda m: "" if '"' not in m.group(0) else strip_comment(m.group(0)), text)
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    for match in LITERAL.finditer(text):
        yield text.count("\n", 0, match.start()) + 1, match.group(1)


def strip_comment(line):
    # A « // » inside a string (an address such as dcc-ex://) does not start a comment.
    in_string = False
    i = 0
    while i < len(line):
        c = line[i]
        if c == "\\" and in_string:
            i += 2
            continue
        if c == '"':
            in_string = not in_string
        elif not in_string and line.startswith("//", i):
            return line[:i]
        i += 1
    return line


def french(text):
    return bool(FRENCH.search(text) or ELISION.search(text) or PUNCTUATION.search(text))


def check(text, where, faults):
    if not french(text):
        return
    for pattern, what in FAULTS:
        if pattern.search(text):
            faults.append(f"{where}: {what}: {text!r}")


def main():
    root = pathlib.Path(sys.argv[1])
    faults = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")) if (root / folder).is_dir() else []:
            if path.suffix not in {".cpp", ".h"} or LEFT_AS_THEY_STAND & set(path.relative_to(root).parts):
                continue
            for line, text in literals(path.read_text(encoding="utf-8")):
                check(text, f"{path.relative_to(root)}:{line}", faults)
    # The French manual page: groff's non-breaking spaces are « \~ » and « \  », its apostrophe « \(cq ».
    page = root / "packaging" / "KZRcalcul.fr.1"
    for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith(".") and not line.startswith((".B", ".I", ".SH", ".TP", ".IP")):
            continue
        shown = line.replace("\\~", NBSP).replace("\\ ", NBSP).replace("\\(cq", "’").replace("\\-", "-")
        check(shown, f"{page.name}:{number}", faults)
    for fault in faults:
        print(fault)
    print(f"{len(faults)} fautes de typographie" if faults else "typographie française respectée")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
