"""The installed package: its files, and type stubs that agree with it."""

import ast
import inspect
from pathlib import Path

import exprlex

PACKAGE = Path(exprlex.__file__).parent


def stub():
    return ast.parse((PACKAGE / "__init__.pyi").read_text(encoding="utf-8"))


def test_the_package_ships_its_types():
    assert (PACKAGE / "py.typed").exists()
    assert (PACKAGE / "__init__.pyi").exists()


def test_stub_kind_members_are_the_runtime_ones():
    (kind,) = [n for n in stub().body if isinstance(n, ast.ClassDef) and n.name == "Kind"]
    members = {
        a.targets[0].id: a.value.value
        for a in kind.body
        if isinstance(a, ast.Assign) and isinstance(a.value, ast.Constant)
    }
    runtime = {k.name: k.value for k in exprlex.Kind}
    assert members == runtime, "regenerate the Kind block of __init__.pyi:\n" + "\n".join(
        f"    {name} = {value}" for name, value in runtime.items()
    )


def test_stub_names_are_the_runtime_ones():
    names = set()
    for node in stub().body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
        elif isinstance(node, ast.Assign) and node.targets[0].id == "__all__":
            assert ast.literal_eval(node.value) == exprlex.__all__
    assert names == set(exprlex.__all__)
    for node in stub().body:
        if isinstance(node, ast.ClassDef):
            cls = getattr(exprlex, node.name)
            for item in node.body:
                if isinstance(item, ast.FunctionDef):
                    assert hasattr(cls, item.name), f"{node.name}.{item.name}"


def test_signatures_show_in_help():
    assert str(inspect.signature(exprlex.scan)) == "(text, /, *, comments=False, blanks=False)"
    assert str(inspect.signature(exprlex.scan_arrays)) == "(data, /, *, comments=False, blanks=False)"
    assert str(inspect.signature(exprlex.tokenize)) == "(text, /)"
    assert str(inspect.signature(exprlex.Token)) == "(kind, text, offset, end, escaped=False, value=None)"
    assert "offset" in exprlex.Token.offset.__doc__
