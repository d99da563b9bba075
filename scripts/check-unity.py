#!/usr/bin/env python3
"""Fails when the engine's source files could change meaning in a unity batch.

The libraries in src/ are compiled in batches of files from one folder
(cmake/KivTargets.cmake, KIV_UNITY_SOURCES). Put into one translation unit,
a name a file keeps to itself can silently change what a later file means:
a second `static` overload is picked instead of the intended function, a
file-local name shadows an outer one, a macro or `using namespace` left
behind rewrites the files after it. Each file is compiled alone too
(KIV_UNITY_SOURCES=OFF), so only the batching itself can go wrong; this
check rules it out for any grouping of a folder's files, whatever the
batch size:
  - a name with internal linkage (a `static` function or variable, anything
    in an anonymous namespace, a namespace-scope const or constexpr
    variable) or none (a namespace or type alias, a using-declaration at
    namespace scope) defined in two files of one folder;
  - a function of one file kept to itself, called unqualified in another
    file of the folder (a second overload could be picked there), unless
    that file defines or calls a member of that name;
  - a macro a file defines and does not #undef, used in another file of
    the folder (or defined there again);
  - a `using namespace` at namespace scope in a file that shares its folder.
Files and folders listed in cmake/unity-alone.txt are compiled alone and
left out. Reads the sources, needs no build (well under a second).
Usage: check-unity.py [SRC_DIR]
"""
import os
import re
import sys
from collections import defaultdict

TOKEN = re.compile(r"""
    (?P<raw>R"(?P<delim>[^(\s]*)\((?:.|\n)*?\)(?P=delim)")
  | (?P<str>"(?:\\.|[^"\\\n])*")
  | (?P<chr>'(?:\\.|[^'\\\n])*')
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<num>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<punct>::|->|\S)
""", re.X)

KEYWORDS = {
    "alignas", "auto", "bool", "char", "char8_t", "char16_t", "char32_t", "class", "const",
    "consteval", "constexpr", "constinit", "decltype", "double", "enum", "extern", "float",
    "inline", "int", "long", "noexcept", "operator", "return", "short", "signed", "sizeof",
    "static", "struct", "template", "thread_local", "typename", "typedef", "union",
    "unsigned", "using", "void", "volatile", "wchar_t", "namespace", "mutable", "final",
    "override", "default", "delete", "requires", "true", "false", "nullptr",
}


def strip_comments(text):
    """Blanks comments, keeping strings and line breaks (line numbers stay)."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j) or " ")
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            m = re.compile(r'R"([^(\s]*)\(').match(text, i)
            if m:
                end = text.find(")" + m.group(1) + '"', m.end())
                end = n if end < 0 else end + len(m.group(1)) + 2
                out.append(text[i:end])
                i = end
            else:
                out.append(c)
                i += 1
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def strip_attributes(text):
    """Blanks each __attribute__((...)), keeping line breaks: it names no
    declaration, and the name it stands before is the declaration's."""
    out = []
    i = 0
    for m in re.finditer(r"\b__attribute__\s*\(", text):
        if m.start() < i:
            continue
        depth = 0
        j = m.end() - 1
        while j < len(text):
            depth += {"(": 1, ")": -1}.get(text[j], 0)
            j += 1
            if depth == 0:
                break
        out.append(text[i:m.start()])
        out.append("\n" * text.count("\n", m.start(), j) or " ")
        i = j
    out.append(text[i:])
    return "".join(out)


class FileFacts:
    def __init__(self):
        self.internal = {}        # name -> line
        self.leaked_macros = {}   # name -> line
        self.using_namespace = None
        self.identifiers = set()  # every identifier (for macros)
        self.called = set()       # names called without a qualifier: f(...)
        self.qualified = set()    # names after '::' (members the file defines or calls)
        self.opened = {""}        # namespaces the file's code is in ("kiv::sub")


def declared_name(tokens):
    """The name a namespace-scope declaration introduces, or None."""
    toks = [t for t in tokens if t[0] not in ("str", "chr", "raw", "num")]
    words = [t[1] for t in toks]
    if not words:
        return None
    # Drop a leading template<...> header.
    if words[0] == "template":
        depth = 0
        for k, w in enumerate(words):
            if w == "<":
                depth += 1
            elif w == ">":
                depth -= 1
                if depth == 0:
                    words = words[k + 1:]
                    break
    if not words:
        return None
    if words[0] == "using":
        if len(words) > 2 and words[2] == "=":
            return words[1]
        return None
    if words[0] == "typedef":
        idents = [w for w in words if re.match(r"[A-Za-z_]\w*$", w) and w not in KEYWORDS]
        return idents[-1] if idents else None
    if words[0] in ("struct", "class", "union", "enum"):
        k = 1
        while k < len(words) and words[k] in ("class", "struct", "[", "]"):
            k += 1
        if k < len(words) and re.match(r"[A-Za-z_]\w*$", words[k]) and words[k] not in KEYWORDS:
            # `struct X { } x;` names X; `struct X* f()` is a function, handled below.
            if "(" not in words or words.index("(") > words.index(words[k]) + 1 and "{" in words:
                return words[k]
    # A function: the identifier right before the first top-level '('.
    # A variable: the last identifier before '=', '{', '[' or the end.
    depth = 0
    last = None
    for k, w in enumerate(words):
        if w == "<":
            depth += 1
        elif w == ">" and depth:
            depth -= 1
        elif depth:
            continue
        elif w == "operator":
            return "operator" + "".join(words[k + 1:words.index("(", k + 2) if "(" in words[k + 2:] else k + 2])
        elif w == "(":
            if last == "(":
                continue
            return last if last and re.match(r"[A-Za-z_]\w*$", last) and last not in KEYWORDS else None
        elif w in ("=", "{", "[", ":"):
            return last if last and last not in KEYWORDS else None
        if re.match(r"[A-Za-z_]\w*$", w) and w not in KEYWORDS:
            last = w
        elif w != "::":
            last = w if w == "(" else last
    return last if last and last not in KEYWORDS else None


def scan(path):
    facts = FileFacts()
    text = open(path, encoding="utf-8", errors="replace").read()
    text = strip_attributes(strip_comments(text))
    body_lines = []
    defined = {}
    for number, line in enumerate(text.split("\n"), 1):
        m = re.match(r"\s*#\s*(define|undef)\s+([A-Za-z_]\w*)", line)
        if m:
            if m.group(1) == "define":
                defined[m.group(2)] = number
            else:
                defined.pop(m.group(2), None)
        if re.match(r"\s*#", line) or (body_lines and body_lines[-1][1].endswith("\\")):
            body_lines.append((number, line, True))
            continue
        body_lines.append((number, line, False))
    # Continuation lines of a directive are blanked too.
    cleaned = []
    directive = False
    for number, line, is_directive in body_lines:
        if is_directive or directive:
            directive = line.rstrip().endswith("\\")
            cleaned.append("")
        else:
            cleaned.append(line)
    facts.leaked_macros = defined
    code = "\n".join(cleaned)

    # Scopes: 'ns' named namespace, 'anon' anonymous namespace, 'link'
    # extern "C" block, 'other' anything else (class, function, initialiser).
    scopes = []
    statement = []
    pending = None  # kind of the next '{'
    line = 1
    prev = None
    prev_ident = None
    for m in TOKEN.finditer(code):
        kind = m.lastgroup if m.lastgroup != "delim" else "raw"
        if m.group("raw"):
            kind = "raw"
        value = m.group(0)
        line_of = code.count("\n", 0, m.start()) + 1
        if kind == "ident":
            facts.identifiers.add(value)
            if prev == "::":
                facts.qualified.add(value)
        if value == "(" and prev_ident:
            facts.called.add(prev_ident)
        prev_ident = value if kind == "ident" and prev not in (".", "->", "::") else None
        at_namespace_scope = all(s != "other" for s in scopes)
        if value == "{":
            if at_namespace_scope:
                words = [t[1] for t in statement]
                if words[:1] == ["namespace"] or words[:2] == ["inline", "namespace"]:
                    named = "".join(w for w in words if w not in ("inline", "namespace"))
                    scopes.append(("ns", named) if named else "anon")
                    facts.opened.add(path_of(scopes))
                    statement = []
                elif words[:1] == ["extern"] and len(words) == 2 and words[1].startswith('"'):
                    scopes.append("link")
                    statement = []
                else:
                    record(facts, statement, scopes)
                    scopes.append("other")
            else:
                scopes.append("other")
        elif value == "}":
            if scopes:
                scopes.pop()
            if all(s != "other" for s in scopes):
                # A class or function body ended; a `struct X {...} x;` goes on.
                if statement and statement[0][1] in ("struct", "class", "union", "enum", "typedef"):
                    pass
                else:
                    statement = []
        elif value == ";":
            if at_namespace_scope:
                words = [t[1] for t in statement]
                if words[:2] == ["using", "namespace"]:
                    facts.using_namespace = facts.using_namespace or line_of
                elif statement and statement[0][1] in ("struct", "class", "union", "enum", "typedef") and "{" not in words:
                    record(facts, statement, scopes)
                else:
                    record(facts, statement, scopes)
                statement = []
        elif at_namespace_scope:
            statement.append((kind, value, line_of))
        prev = value
    return facts


def path_of(scopes):
    """The named namespaces a scope is in, as "kiv::sub"."""
    return "::".join(s[1] for s in scopes if isinstance(s, tuple))


def visible(name, opened):
    """Whether a name defined at "a::b::n" is seen by code in one of `opened`."""
    path = name.rpartition("::")[0]
    return any(o == path or o.startswith(path + "::") or not path for o in opened)


def record(facts, statement, scopes):
    if not statement:
        return
    words = [t[1] for t in statement]
    anonymous = "anon" in scopes
    path = path_of(scopes)
    internal = anonymous
    if not internal and (words[:1] in (["using"], ["typedef"]) or (words[:1] == ["namespace"] and "=" in words)):
        # Aliases and using-declarations have no linkage: each file's own.
        if words[:2] == ["using", "namespace"]:
            return
        if words[0] == "using" and "=" not in words:
            name = words[-1]
            if re.match(r"[A-Za-z_]\w*$", name):
                facts.internal.setdefault((path + "::" if path else "") + name, statement[0][2])
            return
        internal = True
    if not internal:
        before = words[:words.index("=")] if "=" in words else words
        if "static" in before[:4]:
            internal = True
        elif "(" not in before and not {"extern", "inline", "template", "using", "typedef"} & set(before):
            # A namespace-scope const variable (not a pointer to const).
            last_const = max((k for k, w in enumerate(before) if w == "const"), default=-1)
            if "constexpr" in before or (last_const >= 0 and "*" not in before[last_const:]):
                internal = True
    if not internal:
        return
    if words[:1] == ["extern"] or words[:1] == ["friend"] or words[:1] == ["static_assert"]:
        return
    name = declared_name(statement)
    if name and not name.startswith("operator"):
        facts.internal.setdefault(path + "::" + name if path else name, statement[0][2])


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(argv[0] if argv else os.path.join(here, "..", "src"))
    alone_list = os.path.join(root, "..", "cmake", "unity-alone.txt")
    alone = []
    if os.path.exists(alone_list):
        alone = [line.strip() for line in open(alone_list, encoding="utf-8")
                 if line.strip() and not line.startswith("#")]
    folders = defaultdict(list)
    for folder, _, names in os.walk(root):
        for name in names:
            if not name.endswith(".cpp"):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            if rel.startswith("platform/desktop/"):
                continue  # the desktop module is no subsystem library
            if any(rel == a or (a.endswith("/") and rel.startswith(a) and "/" not in rel[len(a):])
                   for a in alone):
                continue
            folders[folder].append(path)
    failures = []
    checked = 0
    for folder, paths in sorted(folders.items()):
        if len(paths) < 2:
            continue
        facts = {p: scan(p) for p in sorted(paths)}
        checked += len(paths)
        owners = defaultdict(list)
        for p, f in facts.items():
            for name, line in f.internal.items():
                owners[name].append((p, line))
            for name, line in f.leaked_macros.items():
                owners["#" + name].append((p, line))
        for name, places in sorted(owners.items()):
            if len(places) > 1:
                where = ", ".join(f"{p}:{l}" for p, l in places)
                what = "macro " + name[1:] if name.startswith("#") else name
                failures.append(f"{what} is file-local in more than one file of a folder: {where}")
        for p, f in facts.items():
            if f.using_namespace:
                failures.append(f"{p}:{f.using_namespace}: using namespace at namespace scope in a batched folder")
            for name, line in f.internal.items():
                bare = name.rpartition("::")[2]
                for q, g in facts.items():
                    if q != p and bare in g.called and bare not in g.qualified and name not in g.internal \
                            and visible(name, g.opened):
                        failures.append(f"{p}:{line}: file-local {name} is called unqualified in {q}")
            for name, line in f.leaked_macros.items():
                for q, g in facts.items():
                    if q != p and name in g.identifiers and name not in g.leaked_macros:
                        failures.append(f"{p}:{line}: macro {name} is left defined and used in {q}")
    for message in failures:
        print(message)
    if failures:
        print(f"check-unity: {len(failures)} problem(s)", file=sys.stderr)
        return 1
    print(f"check-unity: {checked} files in batched folders, no file-local name shared")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
