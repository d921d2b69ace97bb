#!/usr/bin/env bash
# Builds the Debian package build/package/duskhaven_VERSION_ARCH.deb: the engine, dhtool and
# duskhaven-forge, the shaders, the demo game forged by that forge, its launcher
# (duskhaven-demo, which starts it without the debug overlays), a desktop entry, the icon the
# forge draws, AppStream metainfo and man pages made from the programs' --help. Its dependencies
# are the libraries the programs link (dpkg-shlibdeps). Then checks it with lintian (no errors),
# desktop-file-validate and appstreamcli validate.
#
# Usage: scripts/package.sh [--build-dir DIR] [--out DIR] [--no-checks]
#   --build-dir DIR  take the programs from this build tree (default build/default, built here)
#   --out DIR        where the package goes (default build/package)
# Prints the package's path as its last line.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

build="$root/build/default"
out="$root/build/package"
checks=1
while (($#)); do
  case "$1" in
    --build-dir) build="$(realpath "$2")"; shift 2 ;;
    --out) out="$(realpath -m "$2")"; shift 2 ;;
    --no-checks) checks=0; shift ;;
    *) echo "usage: scripts/package.sh [--build-dir DIR] [--out DIR] [--no-checks]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
bash scripts/install-deps.sh "$root/scripts/packages-package.txt"
if [[ "$build" == "$root/build/default" ]]; then
  bash scripts/build.sh default --target duskhaven dhtool duskhaven-forge
else
  cmake --build "$build" -j "${DH_JOBS:-$(nproc)}" --target duskhaven dhtool duskhaven-forge
fi

version="$("$build/duskhaven" --version | cut -d' ' -f2)"
arch="$(dpkg --print-architecture)"
# The date of the commit packaged, so that the same sources give the same metadata.
epoch="$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)"
export SOURCE_DATE_EPOCH="$epoch"
stage="$out/stage"
rm -rf "$stage"
mkdir -p "$stage/DEBIAN"

# Programs (stripped), shaders and the demo's sources, where cmake --install puts them.
cmake --install "$build" --prefix "$stage/usr" --strip >/dev/null
# The game itself is started from where games live.
install -D -m 0755 packaging/duskhaven-demo "$stage/usr/games/duskhaven-demo"
share="$stage/usr/share"
# The forge run from the package finds the demo's sources in the package's share folder.
"$stage/usr/bin/duskhaven-forge" demo "$share/duskhaven/demo" >/dev/null
"$stage/usr/bin/duskhaven-forge" icon "$share/icons" >/dev/null

install -D -m 0644 packaging/io.duskhaven.Duskhaven.desktop "$share/applications/io.duskhaven.Duskhaven.desktop"
mkdir -p "$share/metainfo"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(date -u -d "@$epoch" +%F)/" \
  packaging/io.duskhaven.Duskhaven.metainfo.xml > "$share/metainfo/io.duskhaven.Duskhaven.metainfo.xml"

# Man pages from --help: the engine and its launcher in section 6 (games), the tools in 1.
manpage() {
  local section="$1" program="$2" what="$3"
  mkdir -p "$share/man/man$section"
  help2man --no-info --section="$section" --version-string="$version" --name="$what" \
    "$stage/usr/bin/$program" > "$share/man/man$section/$program.$section"
  gzip -9n "$share/man/man$section/$program.$section"
}
manpage 6 duskhaven "play a fixed-camera 3D adventure game from its data files"
manpage 1 duskhaven-forge "write the data formats of the Duskhaven engine and forge its demo game"
manpage 1 dhtool "inspect, convert and validate a Duskhaven data tree"
printf '.so man6/duskhaven.6\n' | gzip -9n > "$share/man/man6/duskhaven-demo.6.gz"

doc="$share/doc/duskhaven"
install -D -m 0644 packaging/copyright "$doc/copyright"
sed -e "s/@VERSION@/$version/" -e "s/@RFC2822DATE@/$(date -u -R -d "@$epoch")/" packaging/changelog \
  | gzip -9n > "$doc/changelog.gz"

find "$stage" -type d -exec chmod 0755 {} +
find "$stage/usr" -type f -exec chmod 0644 {} +
chmod 0755 "$stage"/usr/bin/* "$stage"/usr/games/*

# What the programs link, as package dependencies; the forge draws the menus' letters with the
# DejaVu fonts.
shlibs="$(mktemp -d)"
trap 'rm -rf "$shlibs"' EXIT
mkdir -p "$shlibs/debian"
printf 'Source: duskhaven\n\nPackage: duskhaven\nArchitecture: any\n' > "$shlibs/debian/control"
depends="$(cd "$shlibs" && dpkg-shlibdeps -O $(printf -- '-e%s ' "$stage"/usr/bin/duskhaven "$stage"/usr/bin/dhtool \
  "$stage"/usr/bin/duskhaven-forge) | sed -n 's/^shlibs:Depends=//p')"
if [[ -z "$depends" ]]; then
  echo "dpkg-shlibdeps found no dependencies" >&2
  exit 1
fi
depends="$depends, fonts-dejavu-core"

cat > "$stage/DEBIAN/control" <<CONTROL
Package: duskhaven
Version: $version
Architecture: $arch
Maintainer: The Duskhaven developers <developers@duskhaven.io>
Installed-Size: $(du -sk "$stage/usr" | cut -f1)
Depends: $depends
Section: games
Priority: optional
Homepage: https://duskhaven.io/
Description: fixed-camera 3D adventure engine with a demo game
 Duskhaven plays a fixed-camera 3D adventure game from its data files:
 pre-rendered rooms seen through fixed cameras, an animated player with
 tank-style controls, room scripts, doors, messages, items and menus.
 .
 The package holds the engine (duskhaven), a short demo game and its
 launcher (duskhaven-demo), the authoring toolchain that writes every data
 format the engine reads (duskhaven-forge) and a tool that inspects,
 converts and validates a data tree (dhtool).
CONTROL
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb="$out/duskhaven_${version}_${arch}.deb"
SOURCE_DATE_EPOCH="$epoch" dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null

if ((checks)); then
  lintian --fail-on error "$deb"
  desktop-file-validate "$share/applications/io.duskhaven.Duskhaven.desktop"
  appstreamcli validate --no-net "$share/metainfo/io.duskhaven.Duskhaven.metainfo.xml"
fi
echo "$deb"
