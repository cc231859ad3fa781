#!/usr/bin/env bash
# Makes the packages with cpack and checks them as a user gets them: the .deb's
# fields and files, the .tar.gz holding the same files, and the consumer project
# built and run against the .deb unpacked into a scratch folder (never onto the
# machine), through find_package and pkg-config.
# Usage: check.sh BUILD_DIR_OF_EXPRLEX
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^#define EXPRLEX_VERSION_STRING "\(.*\)"$/\1/p' "$root/include/exprlex/version.hpp")

fail() {
    echo "package check: $*" >&2
    exit 1
}

echo "-- cpack"
rm -f "$build"/exprlex[-_]*.deb "$build"/exprlex-*.tar.gz
if ! (cd "$build" && cpack > "$work/cpack.log" 2>&1); then
    cat "$work/cpack.log" >&2
    fail "cpack failed"
fi
deb="$build/exprlex_${version}_$(dpkg --print-architecture).deb"
tgz="$build/exprlex-${version}-Linux.tar.gz"
[ -f "$deb" ] || fail "no $deb"
[ -f "$tgz" ] || fail "no $tgz"

echo "-- dpkg-deb --info"
dpkg-deb --info "$deb"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = exprlex ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[[ "$(field Maintainer)" == *" <"*"@"*">" ]] || fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Description)" ] || fail "no Description"
for lib in libc6 libstdc++6; do
    [[ "$(field Depends)" == *"$lib "* ]] || fail "Depends lacks $lib: '$(field Depends)'"
done

echo "-- dpkg-deb --contents"
dpkg-deb --contents "$deb"
dpkg-deb --contents "$deb" | awk '{print $NF}' | grep -v '/$' | sed 's|^\./usr/||' | sort \
    > "$work/deb-files"
for f in include/exprlex/exprlex.hpp include/exprlex/version.hpp lib/libexprlex.a \
    lib/cmake/exprlex/exprlexConfig.cmake lib/cmake/exprlex/exprlexConfigVersion.cmake \
    lib/cmake/exprlex/exprlexTargets.cmake lib/pkgconfig/exprlex.pc bin/exprlex bin/exprlex-dump \
    share/man/man1/exprlex-dump.1 share/doc/exprlex/LICENSE; do
    grep -qxF "$f" "$work/deb-files" || fail "the .deb has no usr/$f"
done
if grep -v -e '^include/exprlex/' -e '^lib/' -e '^bin/' -e '^share/' "$work/deb-files"; then
    fail "the .deb has files outside its folders (above)"
fi

echo "-- the .tar.gz holds the same files"
tar -tzf "$tgz" | grep -v '/$' | sed "s|^exprlex-${version}-Linux/||" | sort > "$work/tgz-files"
diff "$work/deb-files" "$work/tgz-files" || fail "the .deb and the .tar.gz differ (above)"

echo "-- the unpacked .deb"
dpkg-deb -x "$deb" "$work/unpacked"
[ "$("$work/unpacked/usr/bin/exprlex-dump" --version)" = "exprlex-dump $version" ] ||
    fail "the packaged exprlex-dump gives another version"
bash "$root/tests/consumer/check.sh" --prefix "$work/unpacked/usr"
