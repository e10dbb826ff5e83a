#!/usr/bin/env python3
"""Generates the line counter's C++ tables from the data files in cotal/data/.

Usage: gen_tables.py DATA_DIR HEADER_OUT SOURCE_OUT

HEADER_OUT receives the SourceLanguage enumeration, SOURCE_OUT the constant tables that
language/tables.h declares. The build fails on any breach of the tables' rules: every problem
found is printed as "file:line: message" on standard error, the exit status is 1 and nothing is
written.
"""

import os
import re
import sys

LANGUAGE_COUNT = 333
EQUAL_NAMES = 195
FILE_NAME_COUNT = 18
EXTENSION_COUNT = 525
MIME_COUNT = 24
SYNTAX_LINES = 154
NO_TOKEN_LANGUAGES = 58
NESTING_LANGUAGES = 34
MAX_TOKENS = 26
MAX_FIRST_BYTES = 8
MAX_EXTENSION_BYTES = 12
NO_TRIM = {"FortranLegacy", "FortranModern"}
LITERATE = {"Djot", "Markdown", "Mdx", "Text"}
CHARACTER_LITERALS = {"Arduino", "C", "C3", "CHeader", "Cpp", "CppHeader", "CppModule", "CSharp",
                      "Cuda", "Go", "HolyC", "Java", "Kotlin", "Metal", "ObjectiveC",
                      "ObjectiveCpp", "Processing", "Rust", "Scala", "Vala", "Zig"}
LINE_STRINGS = {"VimScript"}
NESTED_COMMENT_LANGUAGES = {"D"}
TRAILING_SPACE_DELIMITERS = {"# ", "-- ", "\\ ", "( ", "=begin ", "=end "}
UNDETECTED = {"SpecmanE"}
ENV_MARKER = "env"
NO_LANGUAGE = 0xFFFF

PAIR_COLUMNS = ["block comments", "nested comments", "strings", "doc strings",
                "verbatim strings"]
LIST_COLUMNS = ["line comments", "extra tokens"]
FLAG_COLUMNS = ["comments nest", "no trim", "literate", "character literals", "line strings"]
IDENTIFIER = re.compile(r"[A-Za-z][A-Za-z0-9]*")
CODEPOINT = re.compile(r"U\+([0-9A-F]{4,6})")


class Problems:
    def __init__(self):
        self.items = []

    def add(self, where, line, message):
        self.items.append(f"{where}:{line}: {message}")


def data_lines(path):
    """(line number, text) of every line that is neither empty nor a comment ("# ...")."""
    with open(path, encoding="utf-8", newline="\n") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line and line != "#" and not line.startswith("# "):
                yield number, line


def read_languages(path, problems):
    names = []
    for number, line in data_lines(path):
        cells = line.split("\t")
        if len(cells) != 3:
            problems.add(path, number, f"expected 3 tab-separated cells, found {len(cells)}")
            continue
        value, name, display = cells
        if value != str(len(names)):
            problems.add(path, number, f"number {value} out of order (expected {len(names)})")
        if not IDENTIFIER.fullmatch(name):
            problems.add(path, number, f"value name '{name}' is not an identifier")
        if not display or not display.isascii() or display != display.strip():
            problems.add(path, number, f"display name '{display}' is empty, padded or non-ASCII")
        names.append((name, display))
    if len(names) != LANGUAGE_COUNT:
        problems.add(path, 0, f"{len(names)} languages, expected {LANGUAGE_COUNT}")
    values = [n for n, _ in names]
    displays = [d for _, d in names]
    for label, items in (("value name", values), ("display name", displays)):
        seen = set()
        for item in items:
            if item in seen:
                problems.add(path, 0, f"{label} '{item}' occurs twice")
            seen.add(item)
    equal = sum(1 for n, d in names if n == d)
    if equal != EQUAL_NAMES:
        problems.add(path, 0, f"{equal} languages with equal names, expected {EQUAL_NAMES}")
    return names


def decode_codepoints(text):
    return CODEPOINT.sub(lambda m: chr(int(m.group(1), 16)), text)


def read_pairs_tsv(path, index, problems, allow_env=False):
    """Rows of "key<TAB>language" in file order, the language as its number."""
    rows = []
    for number, line in data_lines(path):
        cells = line.split("\t")
        if len(cells) != 2:
            problems.add(path, number, "expected 2 tab-separated cells")
            continue
        key, lang = cells
        if allow_env and lang == ENV_MARKER:
            rows.append((key, NO_LANGUAGE, number))
        elif lang not in index:
            problems.add(path, number, f"unknown language '{lang}'")
        else:
            rows.append((key, index[lang], number))
    return rows


def read_extensions(path, index, problems):
    rows = []
    seen_languages = set()
    for number, line in data_lines(path):
        lang, sep, rest = line.partition(": ")
        if not sep or lang not in index:
            problems.add(path, number, f"expected 'Language: ext, ext', got '{line}'")
            continue
        if lang in seen_languages:
            problems.add(path, number, f"language '{lang}' listed twice")
        seen_languages.add(lang)
        for ext in rest.split(", "):
            ext = decode_codepoints(ext)
            size = len(ext.encode("utf-8"))
            if not 1 <= size <= MAX_EXTENSION_BYTES or ext != ext.strip():
                problems.add(path, number, f"extension '{ext}' is not 1 to 12 unpadded bytes")
            rows.append((ext, index[lang], number))
    if len(rows) != EXTENSION_COUNT:
        problems.add(path, 0, f"{len(rows)} extensions, expected {EXTENSION_COUNT}")
    return rows


def check_unique(path, rows, problems):
    seen = {}
    for key, _, number in rows:
        if key in seen:
            problems.add(path, number, f"'{key}' also on line {seen[key]}")
        seen[key] = number


def code_spans(text):
    """Splits a listing line into ('code', text) and ('text', text) tokens (code-span rules:
    a run of n backticks closes at the next run of exactly n; one space is stripped from each
    end of the content when both ends have one and the content is not all spaces)."""
    tokens, i, plain = [], 0, []
    while i < len(text):
        if text[i] != "`":
            plain.append(text[i])
            i += 1
            continue
        run = len(text[i:]) - len(text[i:].lstrip("`"))
        j = i + run
        close = None
        while j < len(text):
            if text[j] == "`":
                k = j
                while k < len(text) and text[k] == "`":
                    k += 1
                if k - j == run:
                    close = j
                    break
                j = k
            else:
                j += 1
        if close is None:
            raise ValueError("unclosed code span")
        if plain:
            tokens.append(("text", "".join(plain)))
            plain = []
        content = text[i + run:close]
        if len(content) >= 2 and content[0] == " " and content[-1] == " " and content.strip():
            content = content[1:-1]
        tokens.append(("code", content))
        i = close + run
    if plain:
        tokens.append(("text", "".join(plain)))
    return tokens


def read_syntax(path, index, problems):
    """Rows as dicts keyed by column name, one per language number."""
    by_language = {}
    lines = 0
    row_lines = {}
    for number, line in data_lines(path):
        if not line.startswith("- "):
            continue
        lines += 1
        try:
            tokens = code_spans(line[2:])
        except ValueError as e:
            problems.add(path, number, str(e))
            continue
        languages = []
        pos = 0
        while pos < len(tokens):
            kind, text = tokens[pos]
            pos += 1
            if kind == "code":
                languages.append(text)
            elif text.lstrip().startswith(":"):
                tokens.insert(pos, ("text", text.lstrip()[1:]))
                break
            elif text.strip() != ",":
                problems.add(path, number, f"unexpected '{text}' in the language list")
        row = {c: [] for c in PAIR_COLUMNS + LIST_COLUMNS}
        row.update({c: False for c in FLAG_COLUMNS})
        column, pending_pair, no_syntax = None, False, False
        for kind, text in tokens[pos:]:
            if kind == "code":
                if column is None:
                    problems.add(path, number, f"delimiter '{text}' outside a column")
                elif pending_pair:
                    row[column][-1] = (row[column][-1], text)
                    pending_pair = False
                else:
                    row[column].append(text)
                continue
            stripped = text.strip()
            if stripped == "…":
                pending_pair = True
                continue
            for piece in stripped.split(";"):
                words = piece.strip(" ,.")
                if not words:
                    continue
                if words == "no syntax":
                    no_syntax = True
                elif words in FLAG_COLUMNS:
                    row[words] = True
                elif words in PAIR_COLUMNS or words in LIST_COLUMNS:
                    if row[words]:
                        problems.add(path, number, f"column '{words}' given twice")
                    column = words
                else:
                    problems.add(path, number, f"unknown column '{words}'")
        for c in PAIR_COLUMNS:
            if any(not isinstance(item, tuple) for item in row[c]):
                problems.add(path, number, f"column '{c}' holds a delimiter without its end")
        for c in LIST_COLUMNS:
            if any(isinstance(item, tuple) for item in row[c]):
                problems.add(path, number, f"column '{c}' holds a pair")
        empty = not any(row[c] for c in PAIR_COLUMNS + LIST_COLUMNS + FLAG_COLUMNS)
        if empty != no_syntax:
            problems.add(path, number, "'no syntax' must stand alone, and only for an empty row")
        key = repr(sorted(row.items()))
        if key in row_lines:
            problems.add(path, number, f"same row as line {row_lines[key]}: share one line")
        row_lines[key] = number
        for lang in languages:
            if lang not in index:
                problems.add(path, number, f"unknown language '{lang}'")
            elif index[lang] in by_language:
                problems.add(path, number, f"language '{lang}' has a second row")
            else:
                by_language[index[lang]] = (row, number)
    if lines != SYNTAX_LINES:
        problems.add(path, 0, f"{lines} distinct rows, expected {SYNTAX_LINES}")
    for lang, number in index.items():
        if number not in by_language:
            problems.add(path, 0, f"language '{lang}' has no row")
    return by_language


def significant_tokens(row):
    tokens = []
    for column in ("strings", "doc strings", "block comments", "nested comments"):
        for start, _ in row[column]:
            if start not in tokens:
                tokens.append(start)
    return tokens + list(row["extra tokens"])


def check_syntax(path, names, rows, problems):
    no_tokens = nesting = 0
    trailing = set()
    for number, (name, _) in enumerate(names):
        if number not in rows:
            continue
        row, line = rows[number]
        delimiters = list(row["line comments"]) + list(row["extra tokens"])
        for c in PAIR_COLUMNS:
            for start, end in row[c]:
                delimiters += [start, end]
        for d in delimiters:
            if not d or "\n" in d or d.startswith(" "):
                problems.add(path, line, f"delimiter '{d}' is empty, starts with a space or "
                             "holds a line feed")
            if d.endswith(" "):
                trailing.add(d)
        tokens = significant_tokens(row)
        if not tokens:
            no_tokens += 1
        if len(tokens) > MAX_TOKENS:
            problems.add(path, line, f"{name}: {len(tokens)} significant tokens")
        if len({t.encode('utf-8')[0] for t in tokens}) > MAX_FIRST_BYTES:
            problems.add(path, line, f"{name}: more than {MAX_FIRST_BYTES} first bytes")
        if row["comments nest"]:
            nesting += 1
        if row["nested comments"] and name not in NESTED_COMMENT_LANGUAGES:
            problems.add(path, line, f"{name}: nested comments outside {NESTED_COMMENT_LANGUAGES}")
        if row["no trim"] != (name in NO_TRIM):
            problems.add(path, line, f"{name}: 'no trim' flag is wrong")
        if row["literate"] != (name in LITERATE):
            problems.add(path, line, f"{name}: 'literate' flag is wrong")
        if row["character literals"] != (name in CHARACTER_LITERALS):
            problems.add(path, line, f"{name}: 'character literals' flag is wrong")
        if row["line strings"] != (name in LINE_STRINGS):
            problems.add(path, line, f"{name}: 'line strings' flag is wrong")
    if trailing != TRAILING_SPACE_DELIMITERS:
        problems.add(path, 0, f"delimiters ending in a space: {sorted(trailing)}")
    if no_tokens != NO_TOKEN_LANGUAGES:
        problems.add(path, 0, f"{no_tokens} languages without significant tokens, "
                     f"expected {NO_TOKEN_LANGUAGES}")
    if nesting != NESTING_LANGUAGES:
        problems.add(path, 0, f"{nesting} languages with nesting comments, "
                     f"expected {NESTING_LANGUAGES}")


def cpp_string(text):
    out = []
    for b in text.encode("utf-8"):
        c = chr(b)
        if 0x20 <= b < 0x7F and c not in "\"\\?":
            out.append(c)
        else:
            out.append(f"\\{b:03o}")
    return '"' + "".join(out) + '"sv'


def entries(rows, sort):
    items = [(k, lang) for k, lang, _ in rows]
    if sort:
        items.sort(key=lambda kv: kv[0].encode("utf-8"))
    return ",\n".join(f"    {{{cpp_string(k)}, {lang}}}" for k, lang in items)


def emit_header(names):
    enumerators = "\n".join(f"  {name} = {i}," for i, (name, _) in enumerate(names))
    return f"""// Generated by cotal/tools/gen_tables.py from cotal/data/languages.tsv. Do not edit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cotal {{

// The line counter's source languages. Their numbers are stable; 0xFFFF in a 16-bit field
// stands for no language.
enum class SourceLanguage : std::uint16_t {{
{enumerators}
}};

inline constexpr std::size_t kLanguageCount = {len(names)};

}}  // namespace cotal
"""


def emit_source(names, file_names, extensions, interpreters, env, mimes, syntax):
    name_rows = ",\n".join(
        f"    {{{cpp_string(n)}, {cpp_string(d)}, {cpp_string(d.lower())}}}" for n, d in names)
    both = {}
    for i, (n, d) in enumerate(names):
        both.setdefault(n, i)
        both.setdefault(d, i)
    parse_rows = [(k, v, 0) for k, v in both.items()]
    lower_rows = [(d.lower(), i, 0) for i, (_, d) in enumerate(names)]

    distinct = {}
    for number in range(len(names)):
        row, line = syntax[number]
        distinct.setdefault(line, (row, []))[1].append(number)
    parts = []
    row_of = {}
    for index, (line, (row, members)) in enumerate(sorted(distinct.items())):
        for m in members:
            row_of[m] = index
        fields = []
        for column in LIST_COLUMNS:
            ident = f"k{index}_{column.replace(' ', '_')}"
            items = ", ".join(cpp_string(t) for t in row[column])
            parts.append(f"constexpr std::string_view {ident}[] = {{{items or '{}'}}};"
                         if row[column] else "")
            fields.append(ident if row[column] else "{}")
        for column in PAIR_COLUMNS:
            ident = f"k{index}_{column.replace(' ', '_')}"
            items = ", ".join(f"{{{cpp_string(s)}, {cpp_string(e)}}}" for s, e in row[column])
            if row[column]:
                parts.append(f"constexpr DelimiterPair {ident}[] = {{{items}}};")
            fields.append(ident if row[column] else "{}")
        flags = ", ".join("true" if row[c] else "false" for c in FLAG_COLUMNS)
        parts.append(f"constexpr SyntaxRow kRow{index}{{{', '.join(fields)}, {flags}}};")
    row_table = ",\n".join(f"    &kRow{row_of[n]}" for n in range(len(names)))
    definitions = "\n".join(p for p in parts if p)
    return f"""// Generated by cotal/tools/gen_tables.py from cotal/data/. Do not edit.
#include "language/tables.h"

namespace cotal::tables {{

using namespace std::string_view_literals;

namespace {{

constexpr LanguageNames kNamesData[] = {{
{name_rows}
}};
constexpr NameEntry kFileNamesData[] = {{
{entries(file_names, True)}
}};
constexpr NameEntry kExtensionsData[] = {{
{entries(extensions, True)}
}};
constexpr NameEntry kInterpretersData[] = {{
{entries(interpreters, True)}
}};
constexpr NameEntry kEnvInterpretersData[] = {{
{entries(env, False)}
}};
constexpr NameEntry kMimeTypesData[] = {{
{entries(mimes, True)}
}};
constexpr NameEntry kNamesSortedData[] = {{
{entries(parse_rows, True)}
}};
constexpr NameEntry kLowerDisplayNamesData[] = {{
{entries(lower_rows, True)}
}};

{definitions}

constexpr const SyntaxRow* kSyntaxRowsData[] = {{
{row_table}
}};

}}  // namespace

constexpr std::span<const LanguageNames, kLanguageCount> kNames{{kNamesData}};
constexpr std::span<const NameEntry> kFileNames{{kFileNamesData}};
constexpr std::span<const NameEntry> kExtensions{{kExtensionsData}};
constexpr std::span<const NameEntry> kInterpreters{{kInterpretersData}};
constexpr std::span<const NameEntry> kEnvInterpreters{{kEnvInterpretersData}};
constexpr std::span<const NameEntry> kMimeTypes{{kMimeTypesData}};
constexpr std::span<const NameEntry> kNamesSorted{{kNamesSortedData}};
constexpr std::span<const NameEntry> kLowerDisplayNames{{kLowerDisplayNamesData}};
constexpr std::span<const SyntaxRow* const, kLanguageCount> kSyntaxRows{{kSyntaxRowsData}};

}}  // namespace cotal::tables
"""


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    data, header_out, source_out = argv[1:]
    problems = Problems()
    p = lambda name: os.path.join(data, name)
    names = read_languages(p("languages.tsv"), problems)
    index = {n: i for i, (n, _) in enumerate(names)}
    file_names = read_pairs_tsv(p("file_names.tsv"), index, problems)
    extensions = read_extensions(p("extensions.txt"), index, problems)
    interpreters = read_pairs_tsv(p("interpreters.tsv"), index, problems, allow_env=True)
    env = read_pairs_tsv(p("env_interpreters.tsv"), index, problems)
    mimes = read_pairs_tsv(p("mime_types.tsv"), index, problems)
    syntax = read_syntax(p("syntax.md"), index, problems)

    for path, rows in ((p("file_names.tsv"), file_names), (p("extensions.txt"), extensions),
                       (p("interpreters.tsv"), interpreters), (p("mime_types.tsv"), mimes),
                       (p("env_interpreters.tsv"), env)):
        check_unique(path, rows, problems)
    if len(file_names) != FILE_NAME_COUNT:
        problems.add(p("file_names.tsv"), 0, f"{len(file_names)} names, expected {FILE_NAME_COUNT}")
    for key, _, number in file_names:
        if key != key.lower():
            problems.add(p("file_names.tsv"), number, f"'{key}' is not lower-cased")
    if len(mimes) != MIME_COUNT:
        problems.add(p("mime_types.tsv"), 0, f"{len(mimes)} MIME types, expected {MIME_COUNT}")
    if sum(1 for _, lang, _ in interpreters if lang == NO_LANGUAGE) != 1:
        problems.add(p("interpreters.tsv"), 0, f"exactly one '{ENV_MARKER}' entry expected")
    for a, la, number in env:
        for b, lb, _ in env:
            if la != lb and b.startswith(a):
                problems.add(p("env_interpreters.tsv"), number,
                             f"'{a}' is a prefix of '{b}' of another language")
    detected = {lang for rows in (file_names, extensions, interpreters, env)
                for _, lang, _ in rows}
    undetected = {names[i][0] for i in range(len(names)) if i not in detected}
    if names and undetected != UNDETECTED:
        problems.add(data, 0, f"languages without detection entry: {sorted(undetected)}")
    check_syntax(p("syntax.md"), names, syntax, problems)

    if problems.items:
        for item in problems.items:
            print(item, file=sys.stderr)
        return 1
    header = emit_header(names)
    source = emit_source(names, file_names, extensions, interpreters, env, mimes, syntax)
    for path, text in ((header_out, header), (source_out, source)):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
