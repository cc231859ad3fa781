"""Tests of single_header.py: what it makes of each kind of declaration, and what it refuses."""

import contextlib
import io
import os
import tempfile
import textwrap
import unittest

import single_header as sh


def transform(source):
    return sh.SourceTransform(source, "f.cpp", "f_local").run()


class Declarations(unittest.TestCase):
    def test_definitions_at_namespace_scope_become_inline(self):
        rows = [
            ("int f() { return 1; }", "inline int f() { return 1; }"),
            ("void t::g() const {}", "inline void t::g() const {}"),
            ("static int h() { return 0; }", "inline int h() { return 0; }"),
            ("static inline int h() { return 0; }", "inline int h() { return 0; }"),
            ("auto f() -> int { return 1; }", "inline auto f() -> int { return 1; }"),
            ("t::t() : a_{1}, b_(2) { if (x) { y(); } }",
             "inline t::t() : a_{1}, b_(2) { if (x) { y(); } }"),
            ("t::t() = default;", "inline t::t() = default;"),
            ("t::t() noexcept : a_{1} {}", "inline t::t() noexcept : a_{1} {}"),
            ("bool operator==(p a, p b) { return a.v == b.v; }\nint g() { return 1; }",
             "inline bool operator==(p a, p b) { return a.v == b.v; }\ninline int g() { return 1; }"),
            ("int t::operator()(int v) const { return v; }",
             "inline int t::operator()(int v) const { return v; }"),
            ("template <typename T, int N = (1 > 0)>\nT id(T v) { return v; }",
             "template <typename T, int N = (1 > 0)>\ninline T id(T v) { return v; }"),
            ("[[noreturn]] void die() { throw 1; }", "[[noreturn]] inline void die() { throw 1; }"),
            ("__attribute__((cold)) static void g() {}", "__attribute__((cold)) inline void g() {}"),
            ("const int k = 3;", "inline const int k = 3;"),
            ("constexpr char s[] = \"}{\";", "inline constexpr char s[] = \"}{\";"),
            ("int table[] = {1, 2};", "inline int table[] = {1, 2};"),
            ("std::size_t n{4};", "inline std::size_t n{4};"),
            ("static const auto f = [](int v) { return v; };",
             "inline const auto f = [](int v) { return v; };"),
            ("int counter;", "inline int counter;"),
            ("bool f(int a,\n       int b) {\n    return a;\n}",
             "inline bool f(int a,\n              int b) {\n    return a;\n}"),
        ]
        for source, want in rows:
            with self.subTest(source=source):
                self.assertEqual(transform(f"namespace a {{\n{source}\n}}\n"),
                                 f"namespace a {{\n{want}\n}}\n")

    def test_what_is_already_fit_for_a_header_stays(self):
        rows = [
            "inline int f() { return 1; }",
            "constexpr int f() { return 1; }",
            "int f(int);",
            "struct s { int f() { return 1; } static int g(); };",
            "enum class e : int { a, b };",
            "class c;",
            "using word = unsigned;",
            "static_assert(sizeof(int) >= 2, \"int\");",
            "namespace fs = std::filesystem;",
            "// static int f() { }\n/* extern int x; */",
        ]
        for source in rows:
            with self.subTest(source=source):
                text = f"namespace a {{\n{source}\n}}\n"
                self.assertEqual(transform(text), text)

    def test_unnamed_namespace_gets_the_file_name_and_a_using_directive(self):
        source = textwrap.dedent("""\
            namespace a {
            namespace {
            int q() { return 0; }
            }  // namespace
            int r() { return q(); }
            }  // namespace a
            """)
        self.assertEqual(transform(source), textwrap.dedent("""\
            namespace a {
            namespace f_local {
            inline int q() { return 0; }
            }  // namespace f_local
            using namespace f_local;
            inline int r() { return q(); }
            }  // namespace a
            """))

    def test_local_names_are_collected(self):
        t = sh.SourceTransform(textwrap.dedent("""\
            namespace a {
            namespace {
            struct helper {};
            enum class mode { one };
            using word = int;
            const char digits[] = "0123";
            int q(int x) { return x; }
            }  // namespace
            static bool flag(char c) { return c; }
            bool t::member() { return true; }
            }  // namespace a
            """), "f.cpp", "f_local")
        t.run()
        self.assertEqual(sorted(set(t.local_names)),
                         [(name, ("a",)) for name in
                          ["digits", "f_local", "flag", "helper", "mode", "q", "word"]])

    def test_what_cannot_be_carried_over_is_refused(self):
        rows = [
            ("extern int x;", "extern"),
            ("static extern int x;", "extern"),
            ('extern "C" { void f(); }', "extern"),
            ("using namespace std;", "using-directive"),
            ("namespace b::c { }", "nested namespace"),
            ("namespace { namespace { } }", "unnamed namespace inside another"),
            ("struct s { } v;", "also declares a variable"),
            ("int f() try { } catch (...) { }", "function-try-block"),
            ("template class foo<int>;", "explicit instantiation"),
            ("}", "closing brace outside"),
            ("namespace b {", "never closed"),
        ]
        for source, message in rows:
            with self.subTest(source=source):
                with self.assertRaisesRegex(sh.Error, message):
                    transform(f"namespace a {{\n{source}\n}}\n")


class Project(unittest.TestCase):
    """A small project laid out like exprlex, made afresh for each test."""

    FILES = {
        "CMakeLists.txt": "project(exprlex\n    LANGUAGES CXX)\n",
        "LICENSE": "Some License\n\nText.\n",
        "src/CMakeLists.txt": "add_library(exprlex\n    exprlex/b.cpp # the second\n"
                              "    exprlex/a.cpp)\n",
        "include/exprlex/exprlex.hpp": '#pragma once\n#include "exprlex/b.hpp"\n'
                                   '#include "exprlex/a.hpp"\n#include "exprlex/version.hpp"\n',
        "include/exprlex/a.hpp": "// a\n#pragma once\n#include <string>\n\n"
                             "namespace x {\nstd::string a();\n}\n",
        "include/exprlex/b.hpp": '#pragma once\n#include <vector>\n#include "exprlex/a.hpp"\n\n'
                             "namespace x {\nint b();\n}\n",
        "include/exprlex/version.hpp": "#pragma once\n#define EXPRLEX_VERSION_MAJOR 2\n"
                                       "#define EXPRLEX_VERSION_MINOR 3\n"
                                       "#define EXPRLEX_VERSION_PATCH 4\n"
                                       "#define EXPRLEX_VERSION_STRING \"2.3.4\"\n",
        "src/exprlex/detail/d.hpp": "#pragma once\n#if defined(X)\n#include <cstring>\n#endif\n"
                                    "namespace x {\ninline int d() { return 1; }\n}\n",
        "src/exprlex/a.cpp": '#include "exprlex/a.hpp"\n\nnamespace x {\nnamespace {\n'
                             'const char* word() { return "a"; }\n}  // namespace\n'
                             "std::string a() { return word(); }\n}  // namespace x\n",
        "src/exprlex/b.cpp": '#include "exprlex/b.hpp"\n#include "exprlex/detail/d.hpp"\n\n'
                             "#include <cstddef>\n\nnamespace x {\nint b() { return d(); }\n}\n",
    }

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        for name, text in self.FILES.items():
            self.write(name, text)

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def build(self):
        return sh.Amalgamation(self.root).build()

    def test_header_order_includes_version_and_license(self):
        out = self.build()
        self.assertTrue(out.startswith("// exprlex 2.3.4: "))
        self.assertIn("//\n// Some License\n//\n// Text.\n\n#pragma once\n", out)
        self.assertIn("#include <cstddef>\n#include <string>\n#include <vector>\n", out)
        # Each project header once, after what it includes; sources in the listed order.
        markers = [line[8:] for line in out.splitlines() if line.startswith("// ---- ")]
        self.assertEqual(markers, ["exprlex/a.hpp", "exprlex/b.hpp", "exprlex/version.hpp",
                                   "exprlex/exprlex.hpp", "exprlex/detail/d.hpp",
                                   "exprlex/b.cpp", "exprlex/a.cpp"])
        self.assertIn('#define EXPRLEX_VERSION_STRING "2.3.4"\n', out)
        # A standard include under #if stays where it is.
        self.assertIn("#if defined(X)\n#include <cstring>\n#endif\n", out)
        self.assertNotIn('#include "', out)
        self.assertEqual(out.count("#pragma once"), 1)
        self.assertIn("inline int b() { return d(); }", out)
        self.assertIn("namespace a_local {\ninline const char* word()", out)

    def test_a_local_name_may_share_its_spelling_with_class_members(self):
        # a.cpp's unnamed namespace has word(); members and member access never meet it.
        self.write("include/exprlex/b.hpp", '#pragma once\n#include "exprlex/a.hpp"\n'
                   "namespace x {\nstruct s { bool word = false; int word2(); };\n"
                   "inline bool f(s v) { return v.word; }\nint b();\n}\n")
        self.assertIn("inline bool f(s v) { return v.word; }", self.build())
        # Within a class that declares the name itself, the member is what lookup finds.
        self.write("include/exprlex/b.hpp", '#pragma once\n#include "exprlex/a.hpp"\n'
                   "namespace x {\nclass s {\n    using word = int;\n    word n_ = 0;\n"
                   "    int f() { return word(n_); }\n};\nint b();\n}\n")
        self.assertIn("    word n_ = 0;", self.build())
        # Code in another namespace does not find it.
        self.write("include/exprlex/b.hpp", '#pragma once\n#include "exprlex/a.hpp"\n'
                   "namespace y {\ninline int word(int v) { return v; }\n}\n"
                   "namespace x {\nint b();\n}\n")
        self.assertIn("inline int word(int v)", self.build())
        # An unqualified use could be resolved to it, and is refused.
        self.write("include/exprlex/b.hpp", '#pragma once\n#include "exprlex/a.hpp"\n'
                   "namespace x {\nstruct s { int n = word(); };\nint b();\n}\n")
        with self.assertRaisesRegex(sh.Error, "'word', local to it, is also used"):
            self.build()

    def test_what_the_project_cannot_give_is_refused(self):
        rows = [
            ("src/exprlex/c.cpp", "int c;\n", "not in the library's source list"),
            ("include/exprlex/a.hpp", "namespace x {}\n", "without #pragma once"),
            ("include/exprlex/b.hpp", '#pragma once\n#ifdef Y\n#include "exprlex/a.hpp"\n#endif\n',
             "project include inside #if"),
            ("include/exprlex/b.hpp", '#pragma once\nint z;\n#include "exprlex/a.hpp"\n',
             "project include after code"),
            ("include/exprlex/b.hpp", '#pragma once\n#include "exprlex/missing.hpp"\n',
             "cannot find the included file"),
            ("include/exprlex/a.hpp", '#pragma once\n#include "exprlex/b.hpp"\n', "include cycle"),
            ("src/exprlex/e.hpp", "#pragma once\n", "reached neither"),
            ("src/exprlex/b.cpp", "#define B 1\nnamespace x { int b() { return B; } }\n",
             "macros defined and never undefined"),
            ("src/exprlex/b.cpp", "namespace x { static int word() { return 0; } }\n",
             "'word', local to it, is also used in src/exprlex/a.cpp"),
            ("include/exprlex/b.hpp", '#pragma once\n#include "exprlex/a.hpp"\n'
             "namespace x {\nnamespace in {\ninline int b2() { return word(); }\n}\nint b();\n}\n",
             "'word', local to it, is also used in include/exprlex/b.hpp"),
            ("include/exprlex/b.hpp", '#pragma once\n#include "exprlex/a.hpp"\n'
             "namespace z {\ninline int b2() { return x::word(); }\n}\nnamespace x {\nint b();\n}\n",
             "'word', local to it, is also used in include/exprlex/b.hpp"),
            ("include/exprlex/version.hpp", "#pragma once\n#define EXPRLEX_VERSION_MAJOR 2\n",
             "no EXPRLEX_VERSION_MINOR"),
            ("src/exprlex/a.hpp", "#pragma once\n", "both a public and a private header"),
            ("src/CMakeLists.txt", "add_library(exprlex ${SOURCES})\n", "cannot read"),
        ]
        for name, text, message in rows:
            with self.subTest(name=name, text=text):
                self.tearDown()
                self.setUp()
                self.write(name, text)
                with self.assertRaisesRegex(sh.Error, message):
                    self.build()

    def test_check_reports_a_stale_header(self):
        out = os.path.join(self.root, "single.hpp")
        self.assertEqual(sh.main(["--root", self.root, "--output", out]), 0)
        self.assertEqual(sh.main(["--root", self.root, "--output", out, "--check"]), 0)
        with open(out, "a", encoding="utf-8") as f:
            f.write("// edited by hand\n")
        with contextlib.redirect_stderr(io.StringIO()) as err:
            self.assertEqual(sh.main(["--root", self.root, "--output", out, "--check"]), 1)
        self.assertIn("-// edited by hand", err.getvalue())
        self.assertIn("is out of date", err.getvalue())


if __name__ == "__main__":
    unittest.main()
