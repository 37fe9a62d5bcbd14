#!/usr/bin/env bash
# cpack -G DEB from the build folder: the package's name, its control fields (section, description,
# the libraries found by dpkg-shlibdeps) and its layout under /usr.
# Arguments: the build folder, the project's version.
set -euo pipefail
BUILD=$1
VERSION=$2
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v cpack >/dev/null || skip "cpack is not installed"
command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed"
command -v dpkg-shlibdeps >/dev/null || skip "dpkg-shlibdeps is not installed (dpkg-dev)"
[ -f "$BUILD/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $BUILD"

OUT=$(mktemp -d /tmp/vexbolt-package.XXXXXX)
trap 'rm -rf "$OUT"' EXIT
(cd "$OUT" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$OUT") >"$OUT/cpack.log" 2>&1 ||
  { cat "$OUT/cpack.log" >&2; fail "cpack failed"; }
DEB=$OUT/vexbolt_${VERSION}_$(dpkg --print-architecture).deb
[ -f "$DEB" ] || fail "no $(basename "$DEB"); cpack made: $(ls "$OUT")"

INFO=$(dpkg-deb --info "$DEB")
echo "$INFO"
field() { dpkg-deb --field "$DEB" "$1"; }
[ "$(field Package)" = vexbolt ] || fail "package name $(field Package)"
[ "$(field Version)" = "$VERSION" ] || fail "version $(field Version)"
[ "$(field Section)" = games ] || fail "section $(field Section)"
description=$(field Description)
[[ "${description%%$'\n'*}" == *"arena game"* ]] || fail "no summary line in the description"
[ "$(echo "$description" | wc -l)" -ge 3 ] || fail "no long description"
depends=$(field Depends)
for lib in libc6 libstdc++6 libode8 libopenal1 libsndfile1 libtiff6 libjpeg62-turbo libglut3.12 libglu1-mesa \
  libminiupnpc17 libnatpmp1; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

CONTENTS=$(dpkg-deb --contents "$DEB" | awk '{print $NF}')
for path in ./usr/bin/vexbolt ./usr/libexec/vexbolt/vexbolt ./usr/share/vexbolt/sample.level \
            ./usr/share/vexbolt/resources/arena.3ds ./usr/share/vexbolt/resources/robot.3ds \
            ./usr/share/vexbolt/textures/splashscreen.tif ./usr/share/vexbolt/sounds/Bounce2.wav \
            ./usr/share/applications/vexbolt.desktop ./usr/share/icons/hicolor/48x48/apps/vexbolt.png \
            ./usr/share/icons/hicolor/128x128/apps/vexbolt.png ./usr/share/icons/hicolor/256x256/apps/vexbolt.png \
            ./usr/share/man/man6/vexbolt.6 ./usr/share/doc/vexbolt/README.md ./usr/share/doc/vexbolt/LICENSE; do
  grep -qx -- "$path" <<<"$CONTENTS" || fail "the package lacks $path"
done
echo "$CONTENTS" | grep -v '^\./usr/' && fail "files outside /usr"
grep -q 'snapshot' <<<"$CONTENTS" && fail "a snapshot got into the package"
# The launcher inside the package starts the packaged program with the packaged data.
launcher=$(dpkg-deb --fsys-tarfile "$DEB" | tar -xOf - ./usr/bin/vexbolt)
[[ "$launcher" == *'libexec/vexbolt/vexbolt" --data "$here/../share/vexbolt"'* ]] ||
  fail "the packaged launcher does not point at /usr/libexec and /usr/share"
echo "PASS: $(basename "$DEB")"
