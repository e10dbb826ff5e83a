#!/usr/bin/env python3
"""Generates the language table's C++ sources from data/languages.tsv and data/logos/.

Usage: gen_languages.py TABLE.tsv ENGINE.tsv LOGO_DIR ENUM_OUT TABLE_OUT

ENGINE.tsv is the line counter's own language table (cotal/data/languages.tsv): the engine column
names one of its languages, and the generated table holds that language's number there.

The build fails on any breach of the table's rules: every problem found is printed as
"file:line: message" on standard error and the exit status is 1; no output is written then.
"""

import os
import re
import sys

ROW_COUNT = 125
KIND_COUNTS = {"programming": 103, "markup": 10, "prose": 3, "data": 9}
KIND_ENUMERATORS = {"programming": "Programming", "markup": "Markup", "prose": "Prose",
                    "data": "Data"}
# Named colour codes usable in the basic lists (the bright variants 9..16 are for the user's
# own colour numbers only).
BASIC_COLORS = {"black": 0, "red": 1, "green": 2, "yellow": 3, "blue": 4, "magenta": 5,
                "cyan": 6, "white": 7, "default": 8}
MAX_COLORS = 10
TRUE_COLOR_LANGUAGES = 64
# Logos that use fewer markers than they have colours: value name -> markers used.
MARKER_EXCEPTIONS = {"jupyter-notebooks": 2, "objective-c": 1}
MIN_LOGO_LINES, MAX_LOGO_LINES = 4, 25
MIN_LOGO_BYTES, MAX_LOGO_BYTES = 150, 1327
MAX_LOGO_COLUMNS = 40
# A black entry (named black, or a true colour darker than #555555 in every channel) vanishes
# on a dark terminal, so it may only shade a drawing: full blocks and spaces, never letters,
# code or outlines.
DARK_CHANNEL = 0x55
SHADING = {" ", "\u2588"}
# The big lettering of a name is five lines tall; a logo must also hold a drawing taller than
# that. A drawing line holds a block, box-drawing or symbol character, or is ASCII art without
# any word (two letters in a row) in it.
MIN_DRAWING_LINES = 7
WORD = re.compile(r"[A-Za-z]{2,}")
COLUMNS = ["number", "value name", "display name", "output name", "engine", "kind",
           "basic colours", "true colours"]

MARKER = re.compile(r"\{([0-9])\}")
VALUE_NAME = re.compile(r"[a-z][a-z0-9+#-]*")
IDENTIFIER = re.compile(r"[A-Za-z][A-Za-z0-9]*")
HEX_COLOR = re.compile(r"#([0-9A-F]{2})([0-9A-F]{2})([0-9A-F]{2})")


def allowed_char(c):
    o = ord(c)
    return (0x20 <= o <= 0x7E or 0x2500 <= o <= 0x255D or
            o in (0x2588, 0x00B7, 0x25A1, 0x25CF, 0x25E1))


def black_entries(row):
    """The indexes of the colour list that are black in either colour mode."""
    black = {i for i, code in enumerate(row.basic) if code == BASIC_COLORS["black"]}
    for i, rgb in enumerate(row.true or []):
        if max(rgb) < DARK_CHANNEL:
            black.add(i)
    return black


def drawing_line(visible):
    if any(ord(c) > 0x7E for c in visible):
        return True
    return visible.strip() != "" and not WORD.search(visible)


def colored_runs(line):
    """Yields (marker digit, text) for each run of the line after a marker."""
    marks = list(MARKER.finditer(line))
    for m, after in zip(marks, marks[1:] + [None]):
        yield int(m.group(1)), line[m.end():after.start() if after else len(line)]


def logo_file_name(output_name):
    return output_name + ".logo"


class Problems:
    def __init__(self):
        self.items = []

    def add(self, where, line, message):
        self.items.append(f"{where}:{line}: {message}")


class Row:
    pass


def parse_colors(text, problems, where, line):
    names = text.split(",")
    codes = []
    for name in names:
        if name not in BASIC_COLORS:
            problems.add(where, line, f"unknown basic colour '{name}'")
        else:
            codes.append(BASIC_COLORS[name])
    return codes


def parse_true_colors(text, problems, where, line):
    if text == "-":
        return None
    colors = []
    for item in text.split(","):
        m = HEX_COLOR.fullmatch(item)
        if not m:
            problems.add(where, line, f"true colour '{item}' is not #RRGGBB in upper-case hex")
        else:
            colors.append(tuple(int(g, 16) for g in m.groups()))
    return colors


def read_engine_names(path):
    """The line counter's languages by value name: name -> number. Its own generator checks
    that table's rules."""
    with open(path, encoding="utf-8") as f:
        rows = [line.split("\t") for line in f.read().split("\n")
                if line and not line.startswith("#")]
    return {cells[1]: int(cells[0]) for cells in rows}


def read_table(path, engine_names, problems):
    rows = []
    with open(path, "rb") as f:
        data = f.read()
    if b"\r" in data:
        problems.add(path, 1, "holds a carriage return")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        problems.add(path, 1, f"is not UTF-8 ({e.reason})")
        return rows
    for line_no, line in enumerate(text.split("\n"), start=1):
        if line == "" or line.startswith("#"):
            continue
        cells = line.split("\t")
        if len(cells) != len(COLUMNS):
            problems.add(path, line_no, f"has {len(cells)} columns, expected {len(COLUMNS)}")
            continue
        r = Row()
        r.line = line_no
        number, r.value_name, r.display_name, r.output_name, engine, r.kind, basic, true = cells
        if number != str(len(rows)):
            problems.add(path, line_no, f"number {number} out of order, expected {len(rows)}")
        if not VALUE_NAME.fullmatch(r.value_name):
            problems.add(path, line_no, f"value name '{r.value_name}' is not lower-case ASCII")
        if r.display_name == "" or r.display_name != r.display_name.strip():
            problems.add(path, line_no, f"display name '{r.display_name}' is empty or padded")
        if not IDENTIFIER.fullmatch(r.output_name):
            problems.add(path, line_no,
                         f"output name '{r.output_name}' is not an ASCII identifier")
        r.engine = engine
        if engine not in engine_names:
            problems.add(path, line_no,
                         f"engine language '{engine}' names no language of the line counter")
            r.engine_number = -1
        else:
            r.engine_number = engine_names[engine]
        if r.kind not in KIND_COUNTS:
            problems.add(path, line_no, f"unknown kind '{r.kind}'")
        r.basic = parse_colors(basic, problems, path, line_no)
        if not 1 <= len(basic.split(",")) <= MAX_COLORS:
            problems.add(path, line_no, f"has {len(basic.split(','))} basic colours, "
                         f"expected 1..{MAX_COLORS}")
        r.true = parse_true_colors(true, problems, path, line_no)
        if r.true is not None and len(true.split(",")) != len(basic.split(",")):
            problems.add(path, line_no, f"has {len(true.split(','))} true colours for "
                         f"{len(basic.split(','))} basic colours")
        rows.append(r)
    return rows


def check_table(path, rows, problems):
    if len(rows) != ROW_COUNT:
        problems.add(path, 1, f"has {len(rows)} rows, expected {ROW_COUNT}")
    unique = {"value_name": "value name", "display_name": "display name",
              "output_name": "output name", "engine": "engine language"}
    for column, label in unique.items():
        seen = {}
        for r in rows:
            key = getattr(r, column)
            if key in seen:
                problems.add(path, r.line, f"{label} '{key}' repeats line {seen[key]}")
            else:
                seen[key] = r.line
    for a, b in zip(rows, rows[1:]):
        if a.output_name.lower() >= b.output_name.lower():
            problems.add(path, b.line, f"output name '{b.output_name}' is not after "
                         f"'{a.output_name}' ignoring case")
    counts = {k: 0 for k in KIND_COUNTS}
    for r in rows:
        if r.kind in counts:
            counts[r.kind] += 1
    for kind, expected in KIND_COUNTS.items():
        if counts[kind] != expected:
            problems.add(path, 1, f"has {counts[kind]} {kind} languages, expected {expected}")
    with_true = sum(1 for r in rows if r.true is not None)
    if with_true != TRUE_COLOR_LANGUAGES:
        problems.add(path, 1, f"has {with_true} languages with true colours, "
                     f"expected {TRUE_COLOR_LANGUAGES}")
    for name in MARKER_EXCEPTIONS:
        if name not in {r.value_name for r in rows}:
            problems.add(path, 1, f"marker exception '{name}' names no language")


def check_logo(path, data, row, problems):
    """Returns the logo's bytes when it follows the format, else None."""
    ok = True

    def bad(line, message):
        nonlocal ok
        ok = False
        problems.add(path, line, message)

    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        bad(1, f"is not UTF-8 ({e.reason})")
        return None
    if "\r" in text:
        bad(1, "holds a carriage return")
    if not text.endswith("\n"):
        bad(text.count("\n") + 1, "does not end with a line feed")
    if not MIN_LOGO_BYTES <= len(data) <= MAX_LOGO_BYTES:
        bad(1, f"has {len(data)} bytes, expected {MIN_LOGO_BYTES}..{MAX_LOGO_BYTES}")
    lines = text.split("\n")
    if lines[-1] == "":
        lines.pop()
    if not MIN_LOGO_LINES <= len(lines) <= MAX_LOGO_LINES:
        bad(1, f"has {len(lines)} lines, expected {MIN_LOGO_LINES}..{MAX_LOGO_LINES}")
    used = set()
    black = black_entries(row)
    drawing_run = tallest_drawing = 0
    for line_no, line in enumerate(lines, start=1):
        if not MARKER.match(line):
            bad(line_no, "does not begin with a colour marker")
        used.update(int(d) for d in MARKER.findall(line))
        visible = MARKER.sub("", line)
        if len(visible) > MAX_LOGO_COLUMNS:
            bad(line_no, f"is {len(visible)} characters wide without markers, "
                f"expected at most {MAX_LOGO_COLUMNS}")
        for c in visible:
            if not allowed_char(c):
                bad(line_no, f"holds the character U+{ord(c):04X}, which logos may not use")
                break
        for digit, run in colored_runs(line):
            drawn = sorted(set(run) - SHADING)
            if digit in black and drawn:
                bad(line_no, f"draws '{''.join(drawn)}' in the black colour {{{digit}}}, "
                    "which may hold only blocks and spaces")
        drawing_run = drawing_run + 1 if drawing_line(visible) else 0
        tallest_drawing = max(tallest_drawing, drawing_run)
    if lines and tallest_drawing < MIN_DRAWING_LINES:
        bad(1, f"has no drawing of {MIN_DRAWING_LINES} lines or more (the tallest is "
            f"{tallest_drawing}): lettering alone is no emblem")
    count = MARKER_EXCEPTIONS.get(row.value_name, len(row.basic))
    if used != set(range(count)):
        expected = ", ".join("{%d}" % i for i in range(count))
        found = ", ".join("{%d}" % i for i in sorted(used)) or "none"
        bad(1, f"uses the markers {found}, expected {expected}")
    return data if ok else None


def cpp_string(text):
    out = []
    for b in text.encode("utf-8"):
        c = chr(b)
        if c in '"\\':
            out.append("\\" + c)
        elif 0x20 <= b <= 0x7E and c != "?":
            out.append(c)
        else:
            out.append(f"\\x{b:02X}\"\"")
    return '"' + "".join(out) + '"'


def color_cpp(code_or_rgb):
    if isinstance(code_or_rgb, tuple):
        return "TermColor::rgb(0x%02X, 0x%02X, 0x%02X)" % code_or_rgb
    return f"TermColor::named({code_or_rgb})"


def write_file(path, text):
    # Always written, so that the outputs are newer than the inputs after every run.
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def generate(rows, logos):
    banner = "// Generated by tools/gen_languages.py from data/languages.tsv and data/logos/.\n"
    enum = banner + "".join(f"{r.output_name},\n" for r in rows)

    colors = []
    block = bytearray()
    entries = []
    for r, logo in zip(rows, logos):
        basic_at = len(colors)
        colors.extend(r.basic)
        true_at = -1
        if r.true is not None:
            true_at = len(colors)
            colors.extend(r.true)
        entries.append((r, basic_at, true_at, len(block), len(logo)))
        block.extend(logo)
    if len(block) >= 1 << 32:
        raise SystemExit("gen_languages.py: the logo block does not fit 32-bit offsets")

    out = [banner, "// Included once, by model/language.cpp, inside its anonymous namespace.\n\n"]
    out.append(f"constexpr TermColor kColors[{len(colors)}] = {{\n")
    for c in colors:
        out.append(f"    {color_cpp(c)},\n")
    out.append("};\n\n")
    out.append(f"constexpr unsigned char kLogoBlock[{len(block)}] = {{\n")
    for i in range(0, len(block), 16):
        out.append("    " + ", ".join(f"0x{b:02X}" for b in block[i:i + 16]) + ",\n")
    out.append("};\n\n")
    out.append(f"constexpr LanguageRow kRows[{len(rows)}] = {{\n")
    for r, basic_at, true_at, offset, length in entries:
        out.append(f"    {{{cpp_string(r.display_name)}, {cpp_string(r.output_name)}, "
                   f"LanguageKind::{KIND_ENUMERATORS[r.kind]}, {r.engine_number}, "
                   f"{len(r.basic)}, {basic_at}, {true_at}, {offset}, {length}}},\n")
    out.append("};\n\n")
    out.append(f"constexpr std::array<std::string_view, {len(rows)}> kValueNames{{\n")
    for r in rows:
        out.append(f"    {cpp_string(r.value_name)},\n")
    out.append("};\n")
    return enum, "".join(out)


def main(argv):
    if len(argv) != 6:
        sys.stderr.write("usage: gen_languages.py TABLE.tsv ENGINE.tsv LOGO_DIR ENUM_OUT "
                         "TABLE_OUT\n")
        return 2
    table_path, engine_path, logo_dir, enum_out, table_out = argv[1:]
    problems = Problems()
    rows = read_table(table_path, read_engine_names(engine_path), problems)
    check_table(table_path, rows, problems)
    logos = []
    for r in rows:
        path = os.path.join(logo_dir, logo_file_name(r.output_name))
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as e:
            problems.add(path, 0, f"cannot be read ({e.strerror})")
            continue
        logos.append(check_logo(path, data, r, problems))
    if problems.items:
        for p in problems.items:
            sys.stderr.write(p + "\n")
        sys.stderr.write(f"gen_languages.py: {len(problems.items)} problem(s); nothing written\n")
        return 1
    enum, table = generate(rows, logos)
    write_file(enum_out, enum)
    write_file(table_out, table)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
