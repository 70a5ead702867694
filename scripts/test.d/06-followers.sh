#!/usr/bin/env bash
# What must follow the level table and the command line's options, checked
# against them: a level code added, taken away or moved in kTableNiveaux
# (core/UConversion.h), or an option added to cli/main.cpp, fails here until
# every place that repeats it is brought along. Text only: nothing is built.
#   level code: the tests' reference (tests/reference/Reference.h), the awk
#     twin (bench/convert.awk), the benchmarks' generator
#     (bench/Extraction.cpp), the fuzz dictionary
#     (fuzz/fuzz_convertir_ligne.dict), the manual page's list and ranges
#     (res/linux/rivo2quildo-cli.1.in).
#   option: the help text (kAide in cli/main.cpp) and the manual page with
#     both its forms; LISEZMOI.txt and the README with one of them at least.
set -uo pipefail
cd "$(dirname "$0")/../.."

python3 - <<'PY'
import re, sys

failures = []
def fail(what):
    failures.append(what)
    print("FAIL: " + what, file=sys.stderr)

def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()

def c_bytes(literal_parts):
    """The bytes of adjacent C string literals (their insides), escapes read."""
    out = bytearray()
    for part in literal_parts:
        i = 0
        while i < len(part):
            c = part[i]
            if c != "\\":
                out += c.encode("ascii"); i += 1; continue
            n = part[i + 1]
            if n == "x":
                m = re.match(r"[0-9A-Fa-f]+", part[i + 2:])
                out.append(int(m.group(0), 16)); i += 2 + len(m.group(0))
            else:
                out += {"\"": b"\"", "\\": b"\\", "n": b"\n", "'": b"'"}[n]; i += 2
    return bytes(out)

STRING = r'"((?:[^"\\]|\\.)*)"'
def literals(text):
    return re.findall(STRING, text)

# The table: {"\"CODE\"", "\"Name\""}, one row a line.
header = read("core/UConversion.h")
body = re.search(r"kTableNiveaux\[\] = \{(.*?)\n\};", header, re.S)
if not body:
    fail("no kTableNiveaux read from core/UConversion.h"); sys.exit(1)
table = []
for row in body.group(1).splitlines():
    row = row.strip()
    if not row.startswith("{"):
        continue
    parts = re.match(r'\{\s*' + STRING + r'\s*,\s*((?:' + STRING + r'\s*)+)\}', row)
    code = c_bytes([parts.group(1)]).decode("cp1252").strip('"')
    name = c_bytes(literals(parts.group(2))).decode("cp1252").strip('"')
    table.append((code, name))
codes = [c for c, _ in table]
print("06-followers: %d level codes in kTableNiveaux: %s" % (len(codes), " ".join(codes)))

def same_list(place, found, ordered=True):
    got = found if ordered else sorted(set(found))
    want = codes if ordered else sorted(set(codes))
    if got != want:
        missing = [c for c in codes if c not in found]
        extra = [c for c in found if c not in codes]
        fail("%s does not follow the level table%s: %s%s%s" % (
            place, " (in its order)" if ordered else "", " ".join(found) or "nothing",
            "; missing " + " ".join(missing) if missing else "",
            "; not in the table " + " ".join(extra) if extra else ""))

ref = read("tests/reference/Reference.h")
ref_rows = re.search(r"kLevels\[\] = \{(.*?)\n\};", ref, re.S)
same_list("tests/reference/Reference.h (kLevels)",
          [c_bytes([m]).decode("cp1252").strip('"') for m in
           re.findall(r'^\s*\{' + STRING + r'\s*,', ref_rows.group(1) if ref_rows else "", re.M)])

same_list("bench/convert.awk (niveau[...])",
          re.findall(r'niveau\["\\"([^"\\]*)\\""\]\s*=', read("bench/convert.awk")))

gen = re.search(r"const char\* const Levels\[\] = \{(.*?)\};", read("bench/Extraction.cpp"), re.S)
same_list("bench/Extraction.cpp (Levels)",
          [c_bytes([m]).decode("cp1252").strip('"') for m in literals(gen.group(1) if gen else "")])
if re.search(r"Below\(9\)|< 9\b|\b9 \+", read("bench/Extraction.cpp")):
    fail("bench/Extraction.cpp counts the levels itself (9) instead of taking Levels' size")

same_list("fuzz/fuzz_convertir_ligne.dict (its level codes)",
          re.findall(r'^\w+="\\"([^"\\]+)\\""$', read("fuzz/fuzz_convertir_ligne.dict"), re.M), ordered=False)

# The manual page lists each code with its name, and gives ranges "de FIRST à LAST".
man = read("res/linux/rivo2quildo-cli.1.in")
plain = re.sub(r"\\\(dq", '"', man).replace("\\~", " ").replace("\\-", "-")
for code, name in table:
    if not re.search(r'"%s"\s+"%s"' % (re.escape(code), re.escape(name)), plain):
        fail('res/linux/rivo2quildo-cli.1.in does not list the level "%s" "%s"' % (code, name))
for first, last in re.findall(r"\bde ([A-Z][A-Z0-9]*) à\s+([A-Z][A-Z0-9]*)\b", plain):
    if (first, last) != (codes[0], codes[-1]):
        fail("res/linux/rivo2quildo-cli.1.in gives the levels from %s to %s, the table from %s to %s"
             % (first, last, codes[0], codes[-1]))

# The options: every literal main.cpp compares an argument with, one option a line.
main = read("cli/main.cpp")
options = []
for line in main.splitlines():
    found = re.findall(r'\ba == "(-[^"]*)"', line)
    if found:
        options.append(found)
print("06-followers: options in cli/main.cpp: %s" % " ".join("/".join(o) for o in options))
if not options:
    fail("no option read from cli/main.cpp")

def names(text, option):
    return re.search(r"(?<![\w-])%s(?![\w-])" % re.escape(option), text) is not None

aide = re.search(r"const char kAide\[\] =(.*?);\n", main, re.S)
aide_text = c_bytes(literals(aide.group(1))).decode("cp1252") if aide else ""
if not aide_text:
    fail("no help text (kAide) read from cli/main.cpp")
places = [("the help text (kAide in cli/main.cpp)", aide_text, all),
          ("res/linux/rivo2quildo-cli.1.in", plain, all),
          ("res/windows/LISEZMOI.txt", read("res/windows/LISEZMOI.txt"), any),
          ("README.md", read("README.md"), any)]
for option in options:
    for place, text, rule in places:
        if not rule(names(text, o) for o in option):
            fail("%s does not name the option %s" % (place, (" and " if rule is all else " or ").join(option)))

if failures:
    print("%d check(s) failed: bring each place above along with the table or the option" % len(failures),
          file=sys.stderr)
    sys.exit(1)
print("06-followers: every follower of the level table and of the options is in step")
PY
