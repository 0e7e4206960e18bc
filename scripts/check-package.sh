#!/usr/bin/env bash
# Builds the Debian package from a configured and built build folder, unpacks
# it into a scratch folder and checks what a user would get from
# `apt install ./dunmarrow_*.deb`: the file list, the programs running from the
# unpacked tree, the relations to other packages, the desktop files as their
# validators see them, and no placeholder address anywhere.
# usage: check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Width and height: two big-endian words at byte 16 of a PNG.
png_size() {
  read -r a b c d e f g h < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(((a << 24) | (b << 16) | (c << 8) | d))x$(((e << 24) | (f << 16) | (g << 8) | h))"
}

failures=0
fail() {
  echo "check-package: $1"
  failures=$((failures + 1))
}

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$scratch/out/dunmarrow_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { fail "no $(basename "$deb"), only: $(ls "$scratch/out")"; exit 1; }
dpkg-deb -x "$deb" "$scratch/root"
root="$scratch/root"

for file in usr/bin/dunmarrow usr/bin/dunmarrow-search \
            usr/share/man/man1/dunmarrow.1.gz usr/share/man/man1/dunmarrow-search.1.gz \
            usr/share/applications/dunmarrow.desktop usr/share/kio/servicemenus/dunmarrow-find-here.desktop \
            usr/share/metainfo/example.trelvane.Dunmarrow.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/dunmarrow.svg \
            usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/dunmarrow.png; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
for size in 16 32 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/dunmarrow.png"
  [ ! -f "$png" ] || [ "$(png_size "$png")" = "${size}x$size" ] || fail "/${png#"$root"/} is not $size px"
done

# The unpacked programs run against the system's libraries.
"$root/usr/bin/dunmarrow-search" --version | grep -qx "dunmarrow-search $version" \
  || fail "the unpacked dunmarrow-search --version does not say $version"
"$root/usr/bin/dunmarrow-search" --help | grep -q -- '--greater-than' \
  || fail "the unpacked dunmarrow-search --help names no criterion"
"$root/usr/bin/dunmarrow" --version | grep -qx "dunmarrow $version" \
  || fail "the unpacked dunmarrow --version does not say $version"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] \
    || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = "qt6-wayland, xdg-utils" ] \
  || fail "Recommends is '$(dpkg-deb -f "$deb" Recommends)'"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "Section is '$(dpkg-deb -f "$deb" Section)'"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "no long description"

desktop-file-validate "$root/usr/share/applications/dunmarrow.desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$root/usr/share/metainfo/example.trelvane.Dunmarrow.metainfo.xml" >"$scratch/as.log" 2>&1 \
  || { cat "$scratch/as.log"; fail "the metainfo is not valid"; }
grep -q '^Icon=dunmarrow$' "$root/usr/share/applications/dunmarrow.desktop" || fail "the desktop entry names another icon"

# No address that leads nowhere, neither in a program nor in a data file.
placeholders=$(grep -rlF trelvane.example "$root" || true)
[ -z "$placeholders" ] || fail "placeholder address in: $placeholders"

if [ "$failures" -gt 0 ]; then
  echo "check-package: $failures failure(s)"
  exit 1
fi
echo "check-package: $(basename "$deb") holds both programs, their pages, the desktop files and icons"
