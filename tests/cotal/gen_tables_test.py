#!/usr/bin/env python3
"""Runs the line counter's table generator on broken copies of its data and checks that it
refuses each one with exactly the expected messages, writing nothing; then that the intact data
generates.

Usage: gen_tables_test.py GENERATOR DATA_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile


def line_of(path, prefix):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.startswith(prefix):
                return number
    raise KeyError(prefix)


def replace(name, old, new):
    def apply(data):
        path = os.path.join(data, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if old not in text:
            raise KeyError(old)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new, 1))
    return apply


# (what, edit, expected messages as a function of the broken copy's folder)
CASES = [
    ("a delimiter that lost its trailing space",
     replace("syntax.md", "block comments `( ` … `)`", "block comments `(` … `)`"),
     lambda d: [f"{d}/syntax.md:0: delimiters ending in a space: "
                "['# ', '-- ', '=begin ', '=end ', '\\\\ ']"]),
    ("an extension given to two languages",
     replace("extensions.txt", "Zsh: zsh\n", "Zsh: zsh, py\n"),
     lambda d: [f"{d}/extensions.txt:0: 526 extensions, expected 525",
                f"{d}/extensions.txt:{line_of(d + '/extensions.txt', 'Zsh:')}: "
                f"'py' also on line {line_of(d + '/extensions.txt', 'Python:')}"]),
    ("an extension of 13 bytes",
     replace("extensions.txt", "Zsh: zsh\n", "Zsh: zshzshzshzshz\n"),
     lambda d: [f"{d}/extensions.txt:{line_of(d + '/extensions.txt', 'Zsh:')}: "
                "extension 'zshzshzshzshz' is not 1 to 12 unpadded bytes"]),
    ("a display name equal to its value name",
     replace("languages.tsv", "0\tAbap\tABAP\n", "0\tAbap\tAbap\n"),
     lambda d: [f"{d}/languages.tsv:0: 196 languages with equal names, expected 195"]),
    ("a lost nesting flag makes two rows equal",
     replace("syntax.md", "strings `\"\"\"` … `\"\"\"`, `\"` … `\"`; comments nest; character literals.\n",
             "strings `\"\"\"` … `\"\"\"`, `\"` … `\"`.\n"),
     lambda d: [f"{d}/syntax.md:{line_of(d + '/syntax.md', '- `Kotlin`')}: same row as line "
                f"{line_of(d + '/syntax.md', '- `Ceylon`')}: share one line",
                f"{d}/syntax.md:{line_of(d + '/syntax.md', '- `Kotlin`')}: "
                "Kotlin: 'character literals' flag is wrong",
                f"{d}/syntax.md:0: 33 languages with nesting comments, expected 34"]),
    ("a language whose strings lost their end of line",
     replace("syntax.md", "`'` … `'`; line strings.", "`'` … `'`."),
     lambda d: [f"{d}/syntax.md:{line_of(d + '/syntax.md', '- `VimScript`')}: "
                "VimScript: 'line strings' flag is wrong"]),
    ("an unknown language",
     replace("mime_types.tsv", "text/css\tCss\n", "text/css\tCascading\n"),
     lambda d: [f"{d}/mime_types.tsv:{line_of(d + '/mime_types.tsv', 'text/css')}: "
                "unknown language 'Cascading'",
                f"{d}/mime_types.tsv:0: 23 MIME types, expected 24"]),
    ("a language without a row",
     replace("syntax.md", "- `Org`: line comments `# `.\n", ""),
     lambda d: [f"{d}/syntax.md:0: 153 distinct rows, expected 154",
                f"{d}/syntax.md:0: language 'Org' has no row",
                f"{d}/syntax.md:0: 57 languages without significant tokens, expected 58"]),
    ("an unclosed code span",
     replace("syntax.md", "- `Org`: line comments `# `.", "- `Org`: line comments `# ."),
     lambda d: [f"{d}/syntax.md:{line_of(d + '/syntax.md', '- `Org`')}: unclosed code span",
                f"{d}/syntax.md:0: language 'Org' has no row",
                f"{d}/syntax.md:0: 57 languages without significant tokens, expected 58"]),
]


def run(generator, data, out):
    header, source = os.path.join(out, "h", "source_language.h"), os.path.join(out, "t.cpp")
    result = subprocess.run([sys.executable, generator, data, header, source],
                            capture_output=True, text=True)
    return result, [header, source]


def main():
    generator, data = sys.argv[1], sys.argv[2]
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for what, edit, expected in CASES:
            copy = os.path.join(tmp, "data")
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(data, copy)
            edit(copy)
            out = os.path.join(tmp, "out")
            result, outputs = run(generator, copy, out)
            messages = result.stderr.splitlines()
            if result.returncode != 1 or sorted(messages) != sorted(expected(copy)):
                failures += 1
                print(f"FAIL {what}: exit {result.returncode}\n  got:      {messages}\n"
                      f"  expected: {expected(copy)}")
            if any(os.path.exists(p) for p in outputs):
                failures += 1
                print(f"FAIL {what}: output written despite the breach")
            shutil.rmtree(out, ignore_errors=True)
        result, outputs = run(generator, data, os.path.join(tmp, "good"))
        if result.returncode != 0 or not all(os.path.exists(p) for p in outputs):
            failures += 1
            print(f"FAIL intact data: exit {result.returncode}: {result.stderr}")
    print(f"{len(CASES) + 1 - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
