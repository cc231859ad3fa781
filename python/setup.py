"""Builds the _exprlex extension from the library's own sources in the repository."""

import re
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


def project_version():
    """The version in include/exprlex/version.hpp, the version's one home."""
    header = (ROOT / "include" / "exprlex" / "version.hpp").read_text(encoding="utf-8")
    found = re.search(r'^#define EXPRLEX_VERSION_STRING "([^"]+)"$', header, re.MULTILINE)
    if found is None:
        raise SystemExit("include/exprlex/version.hpp: no EXPRLEX_VERSION_STRING")
    return found.group(1)


# Sources relative to this folder: setuptools wants them so, and then writes
# their objects under build/.
library = sorted("../" + p.relative_to(ROOT).as_posix() for p in (ROOT / "src" / "exprlex").glob("*.cpp"))
binding = sorted(p.relative_to(HERE).as_posix() for p in (HERE / "ext").glob("*.cpp"))
# setuptools rebuilds the extension when one of these is newer than it.
headers = sorted(
    str(p) for folder in (ROOT / "include", ROOT / "src", HERE / "ext") for p in folder.rglob("*.hpp")
)

extension = Pybind11Extension(
    "exprlex._exprlex",
    binding + library,
    include_dirs=[str(ROOT / "include"), str(ROOT / "src"), str(HERE / "ext")],
    cxx_std=17,
    depends=headers,
    extra_compile_args=["-O3"],
)

# The sources compile side by side, on up to 8 cores (EXPRLEX_BUILD_JOBS sets the number).
ParallelCompile("EXPRLEX_BUILD_JOBS", default=0, max=8).install()

setup(
    version=project_version(),
    ext_modules=[extension],
    cmdclass={"build_ext": build_ext},
)
