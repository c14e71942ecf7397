#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` from the build folder, its name and
# dependencies, and the program unpacked from it with `dpkg-deb -x` checked
# as an installation (kwil_install_test.sh: files, then a first start).
#
#   kwil_deb_test.sh BUILD SESSION_TOOL
set -euo pipefail
HERE=$(dirname "$(readlink -f "$0")")
build=$(readlink -f "${1:?build folder}")
tool=$(readlink -f "${2:?session tool}")
for t in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$t" >/dev/null || { echo "$t is not installed"; exit 77; }
done

work=$(mktemp -d /tmp/kwil-deb.XXXXXX)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
  { tail -n 30 "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$work/pkg/kwil_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work/pkg"; echo "FAIL: no $(basename "$deb")"; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in libfbclient2 firebird3.0-server-core libqt6widgets6 libqt6network6 libqt6printsupport6 \
  zlib1g libjpeg62-turbo libcurl4 libxml2 libgcrypt20 libpng16-16 libgif7 libwebp7; do
  [[ ", $depends," =~ ,\ $p[\ ,] ]] || { echo "FAIL: $p is not among the dependencies"; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Package)" = kwil ] || { echo "FAIL: package name"; exit 1; }

dpkg-deb -x "$deb" "$work/root"
# only the usual places, nothing beside them
unexpected=$(cd "$work/root" && find . -type f | grep -v -E '^\./usr/(bin/kwil|lib/kwil/plugins/images\.spi|share/(kwil/INITIALDB\.FBK|applications/io\.github\.kwil\.Kwil\.desktop|metainfo/io\.github\.kwil\.Kwil\.metainfo\.xml|icons/hicolor/[^/]+/apps/io\.github\.kwil\.Kwil\.(svg|png)|doc/.*))$' || true)
[ -z "$unexpected" ] || { echo "FAIL: unexpected files:"; echo "$unexpected"; exit 1; }

KWIL_PREFIX="$work/root/usr" bash "$HERE/kwil_install_test.sh" files "$build"
KWIL_PREFIX="$work/root/usr" bash "$HERE/kwil_install_test.sh" run "$build" "$tool"
