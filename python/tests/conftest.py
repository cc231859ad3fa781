"""Shared data for the tests: the scanner's table of texts, the exprlex-dump
program, and a check that the package under test is the installed one."""

import json
import os
from pathlib import Path

import pytest

import exprlex

# The repository, for its shared data and programs: EXPRLEX_REPO when the
# tests run from a copy, as CI runs them.
REPO = Path(os.environ.get("EXPRLEX_REPO", Path(__file__).resolve().parents[2]))


def pytest_report_header(config):
    return f"exprlex {exprlex.__version__} from {Path(exprlex.__file__).parent}"


def pytest_sessionstart(session):
    # CI runs the suite against the wheel installed into a fresh environment.
    if os.environ.get("EXPRLEX_EXPECT_INSTALLED") and REPO.resolve() in Path(exprlex.__file__).resolve().parents:
        raise pytest.UsageError(f"exprlex was imported from the source tree: {exprlex.__file__}")


def scan_table_path():
    return Path(os.environ.get("EXPRLEX_SCAN_TABLE", REPO / "tests" / "data" / "scan_table.json"))


def load_scan_table():
    """(group name, text as bytes, expected tokens) for every row of the table.
    Each code point of a text stands for one byte."""
    path = scan_table_path()
    if not path.exists():
        return []
    table = json.loads(path.read_text(encoding="utf-8"))
    rows = []
    for group in table["groups"]:
        for row in group["rows"]:
            rows.append((group["name"], row["text"].encode("latin-1"), row["tokens"]))
    return rows


@pytest.fixture(scope="session")
def dump_program():
    """The exprlex-dump program: EXPRLEX_DUMP, or the one the test preset builds."""
    given = os.environ.get("EXPRLEX_DUMP")
    path = Path(given) if given else REPO / "build" / "default" / "src" / "exprlex-dump"
    if not path.exists():
        if given:
            pytest.fail(f"EXPRLEX_DUMP names no file: {given}")
        pytest.skip("exprlex-dump not built (cmake --workflow --preset test), nor EXPRLEX_DUMP set")
    return path
