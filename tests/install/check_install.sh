#!/usr/bin/env bash
# check_install.sh BUILD_DIR: installs the build into a temporary prefix and checks the result.
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cmake --install "$build" --prefix "$root/usr" >/dev/null

fail() { echo "check_install: $*" >&2; exit 1; }
for file in bin/zephyra bin/zephyra-cli \
    share/applications/org.talvik.Zephyra.desktop \
    share/icons/hicolor/scalable/apps/org.talvik.Zephyra.svg \
    share/metainfo/org.talvik.Zephyra.metainfo.xml \
    share/man/man1/zephyra.1 share/man/man1/zephyra-cli.1; do
  [ -s "$root/usr/$file" ] || fail "missing $file"
done
[ -x "$root/usr/bin/zephyra" ] && [ -x "$root/usr/bin/zephyra-cli" ] || fail "programs not executable"

desktop-file-validate "$root/usr/share/applications/org.talvik.Zephyra.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.talvik.Zephyra.metainfo.xml"

# The icon is an SVG document, and the entry names it and the installed program.
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/org.talvik.Zephyra.svg" || fail "icon is no SVG"
grep -qx 'Icon=org.talvik.Zephyra' "$root/usr/share/applications/org.talvik.Zephyra.desktop" || fail "Icon"
grep -qx 'Exec=zephyra %U' "$root/usr/share/applications/org.talvik.Zephyra.desktop" || fail "Exec"
# The window's WM_CLASS class is the application name (Unit1/application.cpp).
grep -qx 'StartupWMClass=Zephyra' "$root/usr/share/applications/org.talvik.Zephyra.desktop" ||
  fail "StartupWMClass"
for size in 32 64 256; do
  file -b "$root/usr/share/icons/hicolor/${size}x${size}/apps/org.talvik.Zephyra.png" |
    grep -q "PNG image data, $size x $size" || fail "icon ${size}x${size}"
done

# The man pages carry the options and the exit codes of --help.
for page in zephyra zephyra-cli; do
  text=$(MANWIDTH=200 man -l "$root/usr/share/man/man1/$page.1" 2>/dev/null || cat "$root/usr/share/man/man1/$page.1")
  grep -q 'version' <<<"$text" || fail "$page.1 lacks --version"
  grep -qi 'exit status' <<<"$text" || fail "$page.1 lacks the exit status"
done
grep -q 'quiet' "$root/usr/share/man/man1/zephyra-cli.1" || fail "zephyra-cli.1 lacks --quiet"
grep -q '130' "$root/usr/share/man/man1/zephyra-cli.1" || fail "zephyra-cli.1 lacks exit code 130"

# The installed programs run from there.
"$root/usr/bin/zephyra-cli" --version | head -1 | grep -Eq '^zephyra-cli [0-9]+(\.[0-9]+){3}$' ||
  fail "installed zephyra-cli --version"
echo "check_install: ok"
