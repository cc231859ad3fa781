#!/usr/bin/env python3
"""Writes single_include/exprlex/exprlex.hpp: the whole library in one header.

It starts from the chief header include/exprlex/exprlex.hpp and takes in
every project header it reaches (the public ones in include/, the private ones
in src/), each once and ahead of the file that includes it;
then it appends the library's sources in the order src/CMakeLists.txt lists
them, with every function and variable defined at namespace scope made inline
and every unnamed namespace given a name of its own file. Standard headers are
gathered at the top, but for those included under #if, which stay in place.
Anything it cannot carry over soundly stops it with an error before it writes
anything, rather than let the header differ from the library.

Usage: single_header.py [--check] [--output FILE]
"""

import argparse
import difflib
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join("single_include", "exprlex", "exprlex.hpp")
CHIEF = "exprlex/exprlex.hpp"


class Error(Exception):
    pass


# ---- reading the build files


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def read_version(root):
    """The version that include/exprlex/version.hpp defines, as (major, minor, patch)."""
    text = read_text(os.path.join(root, "include", "exprlex", "version.hpp"))
    parts = []
    for part in ("MAJOR", "MINOR", "PATCH"):
        m = re.search(rf"^#define EXPRLEX_VERSION_{part} (\d+)$", text, re.M)
        if not m:
            raise Error(f"include/exprlex/version.hpp: no EXPRLEX_VERSION_{part}")
        parts.append(m.group(1))
    m = re.search(r'^#define EXPRLEX_VERSION_STRING "([^"]*)"$', text, re.M)
    if not m or m.group(1) != ".".join(parts):
        raise Error("include/exprlex/version.hpp: EXPRLEX_VERSION_STRING is not "
                    + ".".join(parts))
    return tuple(parts)


def strip_cmake_comments(text):
    return re.sub(r"#[^\n]*", "", text)


def library_sources(root):
    """The .cpp files of the exprlex library, in the order src/CMakeLists.txt lists them."""
    text = strip_cmake_comments(read_text(os.path.join(root, "src", "CMakeLists.txt")))
    calls = re.findall(r"\badd_library\s*\(\s*exprlex\s([^)]*)\)", text)
    calls += re.findall(r"\btarget_sources\s*\(\s*exprlex\s([^)]*)\)", text)
    if not calls:
        raise Error("src/CMakeLists.txt: no add_library(exprlex ...)")
    keywords = {"STATIC", "SHARED", "OBJECT", "PRIVATE", "PUBLIC", "INTERFACE",
                "EXCLUDE_FROM_ALL"}
    sources = []
    for args in calls:
        for word in args.split():
            if word in keywords:
                continue
            if "$" in word or '"' in word:
                raise Error(f"src/CMakeLists.txt: cannot read the source list entry {word}")
            if word.endswith(".cpp"):
                sources.append(word)
            elif not word.endswith((".hpp", ".h")):
                raise Error(f"src/CMakeLists.txt: unexpected library entry {word}")
    if not sources:
        raise Error("src/CMakeLists.txt: the exprlex library lists no .cpp file")
    listed = set(sources)
    for path in sorted(walk(os.path.join(root, "src", "exprlex"), (".cpp",))):
        rel = os.path.relpath(path, os.path.join(root, "src")).replace(os.sep, "/")
        if rel not in listed:
            raise Error(f"src/{rel} is not in the library's source list")
    return sources


def walk(top, suffixes):
    for dirpath, _, files in os.walk(top):
        for name in files:
            if name.endswith(suffixes):
                yield os.path.join(dirpath, name)


# ---- a C++ token scanner: enough to find declarations at namespace scope


class Tok:
    __slots__ = ("kind", "text", "start", "end")

    def __init__(self, kind, text, start, end):
        self.kind, self.text, self.start, self.end = kind, text, start, end

    def __repr__(self):
        return f"{self.kind}:{self.text}"


IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
NUMBER = re.compile(r"\.?[0-9](?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*")
RAW_PREFIX = re.compile(r"(?:u8|u|U|L)?R\"([^ ()\\\t\v\f\n]{0,16})\(")
PUNCT3 = ("...", "<=>", "->*")
PUNCT2 = ("::", "->", ".*")


def scan(text, where):
    """Tokens of text: identifiers, numbers, literals, punctuation and directive lines."""
    toks = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line_start = True
            i += 1
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            if j < 0:
                raise Error(f"{where}: unclosed comment")
            i = j + 2
            continue
        if c == "#" and line_start:
            j = i
            while True:
                k = text.find("\n", j)
                if k < 0:
                    k = n
                    break
                if text[k - 1] != "\\":
                    break
                j = k + 1
            line = text[i:k]
            if "/*" in line and "*/" not in line[line.find("/*"):]:
                raise Error(f"{where}: a comment that runs on past a directive line")
            toks.append(Tok("pp", line, i, k))
            i = k
            continue
        line_start = False
        m = RAW_PREFIX.match(text, i)
        if m:
            close = ")" + m.group(1) + '"'
            j = text.find(close, m.end())
            if j < 0:
                raise Error(f"{where}: unclosed raw string")
            toks.append(Tok("str", text[i:j + len(close)], i, j + len(close)))
            i = j + len(close)
            continue
        m = IDENT.match(text, i)
        if m:
            j = m.end()
            if m.group() in ("u8", "u", "U", "L") and j < n and text[j] in "\"'":
                j = skip_quoted(text, j, where)
                toks.append(Tok("str", text[i:j], i, j))
            else:
                toks.append(Tok("id", m.group(), i, j))
            i = j
            continue
        m = NUMBER.match(text, i)
        if m:
            toks.append(Tok("num", m.group(), i, m.end()))
            i = m.end()
            continue
        if c in "\"'":
            j = skip_quoted(text, i, where)
            toks.append(Tok("str", text[i:j], i, j))
            i = j
            continue
        for p in PUNCT3 + PUNCT2:
            if text.startswith(p, i):
                toks.append(Tok("punct", p, i, i + len(p)))
                i += len(p)
                break
        else:
            toks.append(Tok("punct", c, i, i + 1))
            i += 1
    return toks


def skip_quoted(text, i, where):
    quote = text[i]
    j = i + 1
    while j < len(text):
        if text[j] == "\\":
            j += 2
            continue
        if text[j] == quote:
            return j + 1
        if text[j] == "\n":
            break
        j += 1
    what = "string" if quote == '"' else "character"
    raise Error(f"{where}: unclosed {what} literal")


# ---- directives


INCLUDE = re.compile(r'#\s*include\s*([<"])([^>"]+)[>"]\s*$')
DIRECTIVE = re.compile(r"#\s*([A-Za-z_]*)")


def directive_name(line):
    return DIRECTIVE.match(line).group(1)


def include_target(line, where):
    # Comments after the file name carry no meaning for the include.
    bare = re.sub(r"//.*$|/\*.*?\*/", "", line).strip()
    m = INCLUDE.match(bare)
    if not m:
        raise Error(f"{where}: cannot read the include {line.strip()!r}")
    return m.group(1), m.group(2)


# ---- names that lookup can find


def looked_up_names(toks):
    """The uses in a file that name lookup could resolve to something at namespace scope.

    Each is (name, the named namespaces around it, whether it is qualified).
    Left out: members reached with . or ->, the names that member declarations
    give directly inside a class body, and every use, within a class, of a
    name that the class declares itself, since class scope hides namespace
    names. Anything unsure is kept, which can only make the check that uses
    this stricter.
    """
    uses = []  # (name, namespaces, qualified, the classes around it)
    members = {}  # class number -> the names it declares
    braces = []  # one entry per open brace: ("class", number), ("namespace", name) or None
    parens = 0
    since = []  # tokens since the last ; { or } outside parentheses
    for k, t in enumerate(toks):
        if t.kind == "pp":
            continue
        if t.text in ("(", "["):
            parens += 1
        elif t.text in (")", "]"):
            parens -= 1
        elif t.text == "{" and parens == 0:
            words = [u.text for u in since]
            keys = [j for j, w in enumerate(words) if w in ("class", "struct", "union")]
            if words[:1] == ["namespace"] or words[:2] == ["inline", "namespace"]:
                named = [u.text for u in since if u.kind == "id" and u.text not in
                         ("inline", "namespace")]
                braces.append(("namespace", named[0] if named else None))
            elif keys and "(" not in words[keys[-1]:]:
                members[len(members)] = set()
                braces.append(("class", len(members) - 1))
            else:
                braces.append(None)
            since = []
            continue
        elif t.text == "}" and parens == 0:
            if braces:
                braces.pop()
            since = []
            continue
        elif t.text == ";" and parens == 0:
            since = []
            continue
        since.append(t)
        if t.kind != "id":
            continue
        prev = toks[k - 1].text if k > 0 else ""
        if prev in (".", "->"):
            continue
        nxt = toks[k + 1].text if k + 1 < len(toks) else ""
        in_class = bool(braces) and braces[-1] is not None and braces[-1][0] == "class"
        declarator = (nxt in ("=", ";", "{", "(", "[", ",", ":") and
                      (toks[k - 1].kind == "id" or prev in (">", "*", "&", "~")))
        if in_class and parens == 0 and declarator:
            members[braces[-1][1]].add(t.text)
            continue
        spaces = tuple(b[1] for b in braces if b and b[0] == "namespace" and b[1])
        classes = [b[1] for b in braces if b and b[0] == "class"]
        uses.append((t.text, spaces, prev == "::", classes))
    return {(name, spaces, qualified) for name, spaces, qualified, classes in uses
            if not any(name in members[c] for c in classes)}


# ---- declarations at namespace scope in a source


TYPE_KEYS = {"class", "struct", "union", "enum"}
PAIRS = {"(": ")", "[": "]", "{": "}"}


def skip_balanced(toks, i, open_, close):
    """The index after the token that closes the one at i."""
    depth = 0
    while i < len(toks):
        t = toks[i].text if toks[i].kind == "punct" else None
        if t == open_:
            depth += 1
        elif t == close:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    raise Error(f"unbalanced {open_}{close}")


def specifiers_start(toks, s, e):
    """Index of the first decl-specifier: after a template header and attributes."""
    i = s
    while i < e:
        t = toks[i]
        if t.text == "template" and i + 1 < e and toks[i + 1].text == "<":
            depth, j = 0, i + 1
            while j < e:
                if toks[j].text == "<":
                    depth += 1
                elif toks[j].text == ">":
                    depth -= 1
                    if depth == 0:
                        break
                elif toks[j].text == "(":
                    j = skip_balanced(toks, j, "(", ")") - 1
                j += 1
            i = j + 1
            continue
        if t.text == "[" and i + 1 < e and toks[i + 1].text == "[":
            i = skip_balanced(toks, i, "[", "]")
            continue
        if t.text in ("__attribute__", "__declspec", "alignas") and i + 1 < e and \
                toks[i + 1].text == "(":
            i = skip_balanced(toks, i + 1, "(", ")")
            continue
        break
    return i


def declared_name(toks, s, e, kind):
    """The unqualified name a declaration introduces, or None for a qualified one."""
    first = specifiers_start(toks, s, e)
    if kind == "type":
        j = first + 1
        if j < e and toks[j].text in ("class", "struct"):
            j += 1
        while j < e and toks[j].text == "[":
            j = skip_balanced(toks, j, "[", "]")
        return toks[j].text if j < e and toks[j].kind == "id" else None
    if kind == "alias":
        # using name = ...; a using-declaration (using a::b;) introduces b, which stays qualified.
        named = toks[first + 1].kind == "id" and toks[first + 2].text == "="
        return toks[first + 1].text if named else None
    stop = {"(", "=", "{", "[", ";"}
    j = first
    while j < e and toks[j].text not in stop:
        j += 1
    j -= 1
    if j < first or toks[j].kind != "id":
        raise Error(f"cannot tell what the declaration at {toks[s].text!r} declares")
    if j > first and toks[j - 1].text == "::":
        return None
    if toks[j].text == "operator" or (j > first and toks[j - 1].text == "operator"):
        raise Error("an operator function at namespace scope of a source")
    return toks[j].text


class SourceTransform:
    """Makes the definitions of one source fit a header included by many translation units."""

    def __init__(self, text, where, local_name):
        self.text = text
        self.where = where
        self.local_name = local_name
        self.toks = [t for t in scan(text, where) if t.kind != "pp"]
        self.edits = []  # (position, text to insert, end of the span it replaces)
        self.local_names = []  # (name, the named namespaces it is declared in)
        self.named = []  # per open namespace: its name, or None for the unnamed one
        self.anon_count = 0

    def fail(self, message):
        raise Error(f"{self.where}: {message}")

    def scope(self):
        return tuple(n for n in self.named if n)

    def run(self):
        toks = self.toks
        stack = []  # one entry per open namespace: its new name when it was unnamed
        i = 0
        while i < len(toks):
            t = toks[i]
            if t.text == "}" and t.kind == "punct":
                if not stack:
                    self.fail("a closing brace outside any namespace")
                name = stack.pop()
                self.named.pop()
                if name:
                    line_end = self.text.find("\n", t.end)
                    line_end = len(self.text) if line_end < 0 else line_end
                    rest = self.text[t.end:line_end]
                    if re.fullmatch(r"\s*// namespace\s*", rest):
                        self.edits.append((t.end, f"  // namespace {name}", line_end))
                    self.edits.append((line_end, f"\nusing namespace {name};", line_end))
                i += 1
                continue
            if t.text == ";":
                i += 1
                continue
            i = self.declaration(i, stack)
        if stack:
            self.fail("a namespace is never closed")
        out = self.text
        for pos, insert, end in sorted(self.edits, key=lambda e: e[0], reverse=True):
            out = out[:pos] + insert + out[end:]
        return out

    def declaration(self, s, stack):
        """Handles the declaration that starts at s; returns the index after it."""
        toks = self.toks
        first = specifiers_start(toks, s, len(toks))
        if first >= len(toks):
            self.fail("a declaration runs to the end of the file")
        head = toks[first].text
        if head == "extern":
            self.fail("an extern declaration; a single header cannot hold it")
        if head == "asm":
            self.fail("an asm declaration")
        if head == "namespace" or (head == "inline" and toks[first + 1].text == "namespace"):
            return self.namespace(first, stack)
        if head == "template" and toks[first + 1].text != "<":
            self.fail("an explicit instantiation")
        if head == "using" and toks[first + 1].text == "namespace":
            self.fail("a using-directive at namespace scope would reach every includer")

        if head in ("using", "typedef", "static_assert"):
            i = first
            while toks[i].text != ";":
                i = skip_balanced(toks, i, toks[i].text, PAIRS[toks[i].text]) \
                    if toks[i].text in PAIRS else i + 1
                if i >= len(toks):
                    self.fail("a declaration without its end")
            kind = "alias" if head == "using" else "other"
            if stack and stack[-1] is not None and kind == "alias":
                name = declared_name(toks, s, i + 1, kind)
                if name:
                    self.local_names.append((name, self.scope()))
            return i + 1

        i = first
        saw_paren = False
        init_list = False
        kind = None
        head_end = None
        while i < len(toks):
            t = toks[i]
            if t.text == "operator":
                # The operator's own symbol, "()" included, comes before its parameters.
                i += 2 if toks[i + 1].text == "(" else 1
                while i < len(toks) and toks[i].text != "(":
                    i += 1
                continue
            if t.kind == "punct" and t.text == "(":
                saw_paren = True
                i = skip_balanced(toks, i, "(", ")")
                continue
            if t.text == ":" and saw_paren and kind is None:
                init_list = True
            if t.kind == "punct" and t.text == "[":
                i = skip_balanced(toks, i, "[", "]")
                continue
            if t.text == "=" and kind is None and not saw_paren:
                kind = "variable"
            if t.text == ";":
                end = i + 1
                break
            if t.text == "{":
                prev = toks[i - 1]
                if prev.text == "=":
                    i = skip_balanced(toks, i, "{", "}")
                    continue
                if head in TYPE_KEYS and prev.text != ")":
                    i = skip_balanced(toks, i, "{", "}")
                    if i >= len(toks) or toks[i].text != ";":
                        self.fail("a type definition that also declares a variable")
                    kind = "type"
                    end = i + 1
                    break
                if init_list and (prev.kind == "id" or prev.text == ">"):
                    i = skip_balanced(toks, i, "{", "}")
                    continue
                if prev.text == "try":
                    self.fail("a function-try-block")
                if saw_paren and kind is None:
                    kind = "function"
                    head_end = t.start
                    end = skip_balanced(toks, i, "{", "}")
                    break
                # A variable with a braced initialiser.
                i = skip_balanced(toks, i, "{", "}")
                kind = "variable"
                continue
            i += 1
        else:
            self.fail("a declaration without its end")

        if kind is None:
            if head in TYPE_KEYS:
                kind = "declaration"
            elif saw_paren:
                body = [t.text for t in toks[end - 4:end - 1]]
                defaulted = body[-2:] in (["=", "default"], ["=", "delete"])
                kind = "function" if defaulted else "prototype"
            else:
                kind = "variable"
        if kind in ("function", "variable", "prototype"):
            self.make_inline(s, first, end, kind, head_end or toks[end - 1].start)
        in_unnamed = bool(stack) and stack[-1] is not None
        if in_unnamed and kind in ("function", "variable", "prototype", "type", "alias"):
            name = declared_name(toks, s, end, kind)
            if name:
                self.local_names.append((name, self.scope()))
        return end

    def namespace(self, first, stack):
        toks = self.toks
        j = first + (2 if toks[first].text == "inline" else 1)
        if toks[j].text == "{":
            if any(stack):
                self.fail("an unnamed namespace inside another")
            self.anon_count += 1
            name = self.local_name
            # Same name again: reopening the file's one unnamed namespace.
            self.edits.append((toks[j].start, name + " ", toks[j].start))
            self.local_names.append((name, self.scope()))
            stack.append(name)
            self.named.append(None)
            return j + 1
        while j < len(toks) and toks[j].text not in ("{", "=", ";"):
            j += 1
        if j >= len(toks):
            self.fail("a namespace without its body")
        if toks[j].text != "{":
            # A namespace alias.
            while toks[j].text != ";":
                j += 1
            return j + 1
        depth = sum(1 for t in toks[first:j] if t.text == "::")
        if depth:
            self.fail("a nested namespace definition (a::b); open each namespace on its own")
        stack.append(None)
        self.named.append(toks[j - 1].text)
        return j + 1

    def make_inline(self, s, first, end, kind, head_end):
        toks = self.toks
        stop = {"(", "=", "{", ";"}
        leading = []
        for t in toks[first:end]:
            if t.text in stop:
                break
            leading.append(t)
        words = {t.text for t in leading}
        if "extern" in words:
            self.fail("an extern declaration; a single header cannot hold it")
        static = [t for t in leading if t.text == "static"]
        if static:
            name = declared_name(toks, s, end, kind)
            if name:
                self.local_names.append((name, self.scope()))
            replacement = "" if "inline" in words else "inline"
            tok = static[0]
            cut_end = tok.end
            if not replacement:
                while cut_end < len(self.text) and self.text[cut_end] == " ":
                    cut_end += 1
            self.edits.append((tok.start, replacement, cut_end))
            return
        if "inline" in words or kind == "prototype":
            return
        if kind == "function" and "constexpr" in words:
            return
        at = toks[first].start
        self.edits.append((at, "inline ", at))
        # Lines of the declaration that were aligned under its first line move along.
        if self.text.rfind("\n", 0, at) + 1 == at:
            nl = self.text.find("\n", at, head_end)
            while nl >= 0:
                if self.text[nl + 1:nl + 2] == " ":
                    self.edits.append((nl + 1, " " * len("inline "), nl + 1))
                nl = self.text.find("\n", nl + 1, head_end)


# ---- the whole header


class Amalgamation:
    def __init__(self, root):
        self.root = root
        self.src = os.path.join(root, "src")
        # Where includes are looked up: the public headers, then the private ones.
        self.roots = [os.path.join(root, "include"), self.src]
        self.version = read_version(root)
        self.emitted = set()
        self.in_progress = []
        self.std_includes = set()
        self.parts = []  # (relative path, text)
        self.local_names = {}  # relative path -> names that were local to it
        self.idents = {}  # relative path -> identifiers it uses
        self.unnamed = {}  # relative path -> the name its unnamed namespace gets
        self.lookups = {}  # relative path -> identifiers that lookup may resolve
        self.wheres = {}  # relative path -> the path from the top of the project

    def rel(self, path):
        """The path as an include names it: from include/ or src/, whichever holds it."""
        for r in self.roots:
            if os.path.commonpath([r, path]) == r:
                return os.path.relpath(path, r).replace(os.sep, "/")
        raise Error(f"{path}: outside include/ and src/")

    def where(self, path):
        """The path from the top of the project, for messages."""
        return os.path.relpath(path, self.root).replace(os.sep, "/")

    def resolve(self, includer, kind, name):
        """The project file an include names, or None for a standard header."""
        candidates = [os.path.join(r, name) for r in self.roots]
        if kind == '"':
            candidates.insert(0, os.path.join(os.path.dirname(includer), name))
        found = [os.path.normpath(c) for c in candidates if os.path.isfile(c)]
        if sum(os.path.isfile(os.path.join(r, name)) for r in self.roots) > 1:
            raise Error(f"{name} is both a public and a private header")
        if found:
            return found[0]
        if kind == '"':
            raise Error(f"{self.where(includer)}: cannot find the included file {name}")
        return None

    def take_directives(self, path, text, is_header):
        """Drops #pragma once and the includes, taking in the project headers they name."""
        where = self.where(path)
        toks = scan(text, where)
        cuts = []
        depth = 0
        seen_code = False
        pragma_once = False
        defines = set()
        for t in toks:
            if t.kind != "pp":
                seen_code = True
                continue
            name = directive_name(t.text)
            if name in ("if", "ifdef", "ifndef"):
                depth += 1
            elif name == "endif":
                depth -= 1
            elif name == "pragma" and re.match(r"#\s*pragma\s+once\s*$", t.text):
                if not is_header:
                    raise Error(f"{where}: #pragma once in a source")
                pragma_once = True
                cuts.append(t)
            elif name in ("define", "undef"):
                macro = re.match(r"#\s*\w+\s+([A-Za-z_][A-Za-z0-9_]*)", t.text).group(1)
                if name == "define":
                    defines.add(macro)
                else:
                    defines.discard(macro)
            elif name == "include":
                kind, target = include_target(t.text, where)
                project = self.resolve(path, kind, target)
                if project is None:
                    if depth == 0:
                        self.std_includes.add(target)
                        cuts.append(t)
                    continue
                if depth != 0:
                    raise Error(f"{where}: a project include inside #if: {target}")
                if seen_code:
                    raise Error(f"{where}: a project include after code: {target}")
                self.add_header(project)
                cuts.append(t)
        if depth != 0:
            raise Error(f"{where}: unbalanced #if and #endif")
        if is_header and not pragma_once:
            raise Error(f"{where}: a header without #pragma once")
        if not is_header and defines:
            names = ", ".join(sorted(defines))
            raise Error(f"{where}: macros defined and never undefined would reach every "
                        f"includer: {names}")
        for t in sorted(cuts, key=lambda t: t.start, reverse=True):
            end = t.end + 1 if text[t.end:t.end + 1] == "\n" else t.end
            text = text[:t.start] + text[end:]
        self.wheres[self.rel(path)] = where
        self.idents[self.rel(path)] = {t.text for t in toks if t.kind == "id"}
        self.lookups[self.rel(path)] = looked_up_names(toks)
        return tidy(text)

    def add_header(self, path):
        if path in self.emitted:
            return
        if path in self.in_progress:
            chain = " -> ".join(self.rel(p) for p in self.in_progress + [path])
            raise Error(f"an include cycle: {chain}")
        self.in_progress.append(path)
        text = self.take_directives(path, read_text(path), is_header=True)
        self.in_progress.pop()
        self.emitted.add(path)
        self.parts.append((self.rel(path), text))

    def add_source(self, rel):
        path = os.path.join(self.src, rel)
        if not os.path.isfile(path):
            raise Error(f"src/{rel}: listed in src/CMakeLists.txt but missing")
        text = self.take_directives(path, read_text(path), is_header=False)
        local = re.sub(r"[^A-Za-z0-9]+", "_", os.path.splitext(rel)[0].replace("exprlex/", "", 1))
        transform = SourceTransform(text, f"src/{rel}", local + "_local")
        text = transform.run()
        self.local_names[rel] = transform.local_names
        if transform.anon_count:
            self.unnamed[rel] = transform.local_name
        self.parts.append((rel, tidy(text)))

    def check_local_names(self):
        """Names local to one source must not be found by another once they share a header."""
        for rel, name in self.unnamed.items():
            if name in self.idents[rel]:
                raise Error(f"src/{rel}: already uses the name {name}")
        for rel, names in self.local_names.items():
            for name, spaces in names:
                for other, uses in self.lookups.items():
                    if other == rel:
                        continue
                    # Unqualified lookup reaches it only from its namespace or one inside.
                    if any(use == name and (qualified or around[:len(spaces)] == spaces)
                           for use, around, qualified in uses):
                        raise Error(f"src/{rel}: {name!r}, local to it, is also used in "
                                    f"{self.wheres[other]}; in one header they would meet")

    def check_everything_reached(self):
        reached = {self.rel(p) for p in self.emitted}
        for root in self.roots:
            for path in sorted(walk(os.path.join(root, "exprlex"), (".hpp",))):
                if self.rel(path) not in reached:
                    raise Error(f"{self.where(path)} is reached neither from {CHIEF} "
                                "nor from a source")

    def build(self):
        self.add_header(os.path.join(self.roots[0], CHIEF))
        for rel in library_sources(self.root):
            self.add_source(rel)
        self.check_local_names()
        self.check_everything_reached()
        return self.render()

    def render(self):
        version = ".".join(self.version)
        license_text = read_text(os.path.join(self.root, "LICENSE")).rstrip("\n")
        out = [
            f"// exprlex {version}: a lexical analyser for arithmetic and logical expression text,",
            "// the whole library in one header. Include it; there is nothing to build or link.",
            "// Made by release/single_header.py from include/ and src/; do not edit it by hand.",
            "//",
        ]
        out += [("// " + line).rstrip() for line in license_text.split("\n")]
        out += ["", "#pragma once", ""]
        out += [f"#include <{name}>" for name in sorted(self.std_includes)]
        for rel, text in self.parts:
            out += ["", f"// ---- {rel}", "", text]
        return "\n".join(out).rstrip("\n") + "\n"


def tidy(text):
    """Strips blank lines at both ends and folds runs of blank lines into one."""
    text = re.sub(r"\n{3,}", "\n\n", text.strip("\n"))
    return text


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="only compare the committed header with a fresh one")
    parser.add_argument("--output", default=os.path.join(ROOT, OUTPUT),
                        help="where to write the header")
    parser.add_argument("--root", default=ROOT, help=argparse.SUPPRESS)
    args = parser.parse_args(argv)
    try:
        header = Amalgamation(args.root).build()
    except Error as e:
        print(f"single_header.py: error: {e}", file=sys.stderr)
        return 1
    if args.check:
        try:
            old = read_text(args.output)
        except FileNotFoundError:
            old = ""
        if old == header:
            return 0
        diff = difflib.unified_diff(old.splitlines(True), header.splitlines(True),
                                    "committed", "regenerated")
        sys.stderr.writelines(list(diff)[:200])
        print(f"single_header.py: {args.output} is out of date; run release/single_header.py",
              file=sys.stderr)
        return 1
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(header)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
