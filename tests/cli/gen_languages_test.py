#!/usr/bin/env python3
"""Runs the language-table generator on small broken copies of the data and checks that it
refuses each one with the right message, writing nothing.

Usage: gen_languages_test.py GENERATOR DATA_DIR ENGINE_TSV
"""

import os
import shutil
import subprocess
import sys
import tempfile


def tsv_edit(edit):
    def apply(data_dir):
        path = os.path.join(data_dir, "languages.tsv")
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        edit(lines)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
    return apply


def row_of(lines, value_name):
    for i, line in enumerate(lines):
        if line.split("\t")[1:2] == [value_name]:
            return i
    raise KeyError(value_name)


def set_cell(value_name, column, text):
    def edit(lines):
        i = row_of(lines, value_name)
        cells = lines[i].split("\t")
        cells[column] = text
        lines[i] = "\t".join(cells)
    return tsv_edit(edit)


def swap_rows(a, b):
    def edit(lines):
        i, j = row_of(lines, a), row_of(lines, b)
        ci, cj = lines[i].split("\t"), lines[j].split("\t")
        ci[0], cj[0] = cj[0], ci[0]  # keep the number column counting up
        lines[i], lines[j] = "\t".join(cj), "\t".join(ci)
    return tsv_edit(edit)


def drop_row(value_name):
    def edit(lines):
        del lines[row_of(lines, value_name)]
        number = 0
        for k, line in enumerate(lines):
            if line and not line.startswith("#"):
                cells = line.split("\t")
                cells[0] = str(number)
                lines[k] = "\t".join(cells)
                number += 1
    return tsv_edit(edit)


def logo(output_name, text):
    def apply(data_dir):
        with open(os.path.join(data_dir, "logos", output_name + ".logo"), "wb") as f:
            f.write(text.encode("utf-8") if isinstance(text, str) else text)
    return apply


def remove_logo(output_name):
    return lambda data_dir: os.remove(os.path.join(data_dir, "logos", output_name + ".logo"))


def lines(n, width=30, first="{0}"):
    """A valid-looking logo body of n lines for a one-colour language."""
    return "".join(first + "#" * width + "\n" for _ in range(n))


BIG_ZSH = "".join("{0}" + row + "\n" for row in [
    "\u2588\u2588\u2588\u2588  \u2588\u2588\u2588 \u2588  \u2588",
    "   \u2588  \u2588    \u2588  \u2588",
    "  \u2588    \u2588\u2588  \u2588\u2588\u2588\u2588",
    " \u2588       \u2588 \u2588  \u2588",
    "\u2588\u2588\u2588\u2588 \u2588\u2588\u2588  \u2588  \u2588"])


def two_color(n):
    return "{0}" + "=" * 30 + "{1}!\n" + lines(n - 1)


CASES = [
    # (what is broken, change to the data, text the generator must report)
    ("row order", swap_rows("ada", "agda"),
     "languages.tsv:5: output name 'Ada' is not after 'Agda' ignoring case"),
    ("a missing row", drop_row("zig"), "has 124 rows, expected 125"),
    ("a repeated engine language", set_cell("ada", 4, "Abap"),
     "languages.tsv:4: engine language 'Abap' repeats line 2"),
    ("a repeated display name", set_cell("ada", 2, "ABAP"), "display name 'ABAP' repeats"),
    ("an engine language the line counter lacks", set_cell("ada", 4, "ADA"),
     "languages.tsv:4: engine language 'ADA' names no language of the line counter"),
    ("an engine language by its number", set_cell("ada", 4, "3"),
     "languages.tsv:4: engine language '3' names no language of the line counter"),
    ("the kind counts", set_cell("css", 5, "programming"),
     "has 104 programming languages, expected 103"),
    ("an unknown kind", set_cell("css", 5, "style"), "unknown kind 'style'"),
    ("a bright colour in a basic list", set_cell("agda", 6, "bright-red"),
     "unknown basic colour 'bright-red'"),
    ("too many colours", set_cell("agda", 6, ",".join(["red"] * 11)),
     "has 11 basic colours, expected 1..10"),
    ("true colours of another length", set_cell("abap", 7, "#1B387D"),
     "has 1 true colours for 2 basic colours"),
    ("a lower-case true colour", set_cell("abnf", 7, "#88888a"),
     "true colour '#88888a' is not #RRGGBB"),
    ("a missing column", set_cell("ada", 7, "-\tx"), "has 9 columns, expected 8"),
    ("a missing logo", remove_logo("Zsh"), "Zsh.logo:0: cannot be read"),
    ("too few lines", logo("Zsh", "{0}" + "#" * 40 + "\n" + lines(2, 40)),
     "Zsh.logo:1: has 3 lines, expected 4..25"),
    ("too many lines", logo("Zsh", lines(26, 10)), "has 26 lines, expected 4..25"),
    ("too few bytes", logo("Zsh", lines(4, 5)), "has 36 bytes, expected 150..1327"),
    ("too many bytes", logo("Zsh", lines(20, 40).replace("#", "\u2588")),
     "has 2480 bytes, expected 150..1327"),
    ("a line too wide", logo("Zsh", lines(3) + "{0}" + "#" * 41 + "\n"),
     "Zsh.logo:4: is 41 characters wide without markers, expected at most 40"),
    ("a line without a marker", logo("Zsh", lines(3) + " " + "#" * 30 + "\n"),
     "Zsh.logo:4: does not begin with a colour marker"),
    ("a marker gap", logo("Bash", "{0}#{2}#\n" + lines(5)),
     "Bash.logo:1: uses the markers {0}, {2}, expected {0}, {1}"),
    ("an unused colour", logo("Bash", lines(5)), "uses the markers {0}, expected {0}, {1}"),
    ("the objective-c exception", logo("ObjectiveC", two_color(5)),
     "ObjectiveC.logo:1: uses the markers {0}, {1}, expected {0}"),
    ("a carriage return", logo("Zsh", lines(5).replace("\n", "\r\n")),
     "holds a carriage return"),
    ("no final line feed", logo("Zsh", lines(5)[:-1]), "does not end with a line feed"),
    ("a tab", logo("Zsh", lines(4) + "{0}\t" + "#" * 20 + "\n"),
     "Zsh.logo:5: holds the character U+0009"),
    ("a rounded corner", logo("Zsh", lines(4) + "{0}\u256D" + "#" * 20 + "\n"),
     "holds the character U+256D"),
    ("invalid UTF-8", logo("Zsh", lines(5).encode() + b"{0}\xff\n"), "is not UTF-8"),
    ("letters in a black entry", logo("Json", lines(7) + "{0}ok {1}\"key\": 1 \u2588\n"),
     "Json.logo:8: draws '\"1:eky' in the black colour {1}, which may hold only blocks and "
     "spaces"),
    ("an outline in a true colour darker than #555555",
     logo("Processing", "{1}/\\{0}/\\\n" + lines(7, first="{1}") + "{0}\u2588\n"),
     "Processing.logo:1: draws '/\\' in the black colour {0}"),
    ("code in a true colour just under #555555", set_cell("scheme", 7, "#545454"),
     "Scheme.logo:13: draws '()*definqsx' in the black colour {0}"),
    ("lettering alone", logo("Zsh", BIG_ZSH + "{0}\n{0}autoload -Uz compinit\n"),
     "Zsh.logo:1: has no drawing of 7 lines or more (the tallest is 5): lettering alone is no "
     "emblem"),
    ("a drawing cut by a line of code", logo("Zsh", lines(3) + "{0}echo hi\n" + lines(6)),
     "Zsh.logo:1: has no drawing of 7 lines or more (the tallest is 6)"),
]

# Changes the generator must accept.
GOOD = [
    ("the data as it is", lambda data_dir: None),
    # "{" before a marker is literal, so this line uses {1}; "{x}" and "{12" are no markers.
    ("a literal brace before a marker", logo("Bash", "{0}{{1}x}{x}{12\n" + lines(6))),
    ("the jupyter exception", logo("Jupyter", two_color(7))),
    ("box drawing and the other symbols",
     logo("Zsh", lines(6) + "{0}\u2500\u255D\u2588\u00B7\u25A1\u25CF\u25E1\n")),
    # Blocks in a black entry are shading; #555555 itself (Scheme's true colour in the data as
    # it is) is no black.
    ("shading in a black entry", logo("Json", lines(7) + "{1}\u2588 \u2588{0}x\n")),
    ("a drawing of ASCII art with a lone letter in it",
     logo("Zsh", lines(6) + "{0}  \\__ O __/\n" + "{0}echo hi\n")),
]


def run(generator, data_dir, engine_tsv, out_dir):
    enum_out = os.path.join(out_dir, "language_enum.inc")
    table_out = os.path.join(out_dir, "language_table.inc")
    for p in (enum_out, table_out):
        if os.path.exists(p):
            os.remove(p)
    proc = subprocess.run(
        [sys.executable, generator, os.path.join(data_dir, "languages.tsv"), engine_tsv,
         os.path.join(data_dir, "logos"), enum_out, table_out],
        capture_output=True, text=True)
    written = os.path.exists(enum_out) or os.path.exists(table_out)
    return proc.returncode, proc.stderr, written


def main():
    generator, source_data, engine_tsv = sys.argv[1:4]
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name, change, expected in [(n, c, None) for n, c in GOOD] + CASES:
            data_dir = os.path.join(tmp, "data")
            shutil.rmtree(data_dir, ignore_errors=True)
            shutil.copytree(source_data, data_dir)
            change(data_dir)
            status, stderr, written = run(generator, data_dir, engine_tsv, tmp)
            if expected is None:
                ok = status == 0 and written
            else:
                ok = status == 1 and not written and expected in stderr
            print(f"{'ok  ' if ok else 'FAIL'} {name}")
            if not ok:
                failures += 1
                print(f"     status {status}, output written: {written}")
                if expected is not None:
                    print(f"     expected to find: {expected}")
                print("     " + stderr.replace("\n", "\n     "))
    print(f"{len(CASES) + len(GOOD) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
