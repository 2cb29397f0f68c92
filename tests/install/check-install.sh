#!/usr/bin/env bash
# Installs the build tree into a staging folder, as a package or a user's
# cmake --install would, and checks what lands there: every file in its
# place, the desktop entry and the AppStream metainfo through their
# validators, the icons against their SVG, the man page through man, and
# every option of capmon --help in the man page and the README.
# Usage: check-install.sh BUILD_DIR SOURCE_DIR OUT_DIR VERSION
set -euo pipefail
build=$1 src=$2 out=$3 version=$4
rm -rf "$out"
mkdir -p "$out"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# DESTDIR keeps every file under $out, whatever the prefix.
stage() { DESTDIR="$out/$1" cmake --install "$build" --prefix "$2" >"$out/$1.log"; }

# A system-wide prefix puts the rule where udev reads it; any other keeps it
# under the prefix.
stage system /usr
stage opt /opt/capmon
[ -f "$out/opt/opt/capmon/lib/udev/rules.d/70-capmon.rules" ] ||
  fail "--prefix /opt/capmon: the rule is not under the prefix"
[ -z "$(find "$out/opt" -path "$out/opt/opt" -prune -o -type f -print)" ] ||
  fail "--prefix /opt/capmon put files outside the prefix: $(find "$out/opt" -path "$out/opt/opt" -prune -o -type f -print)"

root=$out/system
share=$root/usr/share
metainfo=$(find "$share/metainfo" -name '*.metainfo.xml' 2>/dev/null)
expected=(
  usr/bin/capmon
  lib/udev/rules.d/70-capmon.rules
  usr/share/applications/capmon.desktop
  usr/share/icons/hicolor/scalable/apps/capmon.svg
  usr/share/icons/hicolor/48x48/apps/capmon.png
  usr/share/icons/hicolor/256x256/apps/capmon.png
  usr/share/man/man1/capmon.1.gz
  "${metainfo#"$root/"}"
)
for f in "${expected[@]}"; do
  [ -n "$f" ] && [ -f "$root/$f" ] || fail "not installed: ${f:-usr/share/metainfo/*.metainfo.xml}"
done
actual=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$wanted" ] || fail "installed files differ from the list:
$(diff <(echo "$wanted") <(echo "$actual") || true)"

cmp -s "$root/lib/udev/rules.d/70-capmon.rules" "$src/packaging/70-capmon.rules" ||
  fail "the installed rule is not packaging/70-capmon.rules"
[ -x "$root/usr/bin/capmon" ] || fail "bin/capmon is not executable"
got=$("$root/usr/bin/capmon" --version) || fail "capmon --version failed"
[ "$got" = "capmon $version" ] || fail "capmon --version printed '$got', not 'capmon $version'"

# Desktop entry: valid, and naming the installed program and icon.
desktop=$share/applications/capmon.desktop
# It passes with warnings and hints; there should be none.
if ! desktop-file-validate "$desktop" >"$out/desktop-file-validate.log" 2>&1 ||
  [ -s "$out/desktop-file-validate.log" ]; then
  fail "desktop-file-validate: $(cat "$out/desktop-file-validate.log")"
fi
grep -qx 'Exec=capmon' "$desktop" || fail "the desktop entry does not start capmon"
grep -qx 'Icon=capmon' "$desktop" || fail "the desktop entry does not show the capmon icon"

# AppStream: valid, launching the installed desktop entry, with a screenshot.
if [ -n "$metainfo" ]; then
  appstreamcli validate --no-net "$metainfo" >"$out/appstreamcli.log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$out/appstreamcli.log")"
  grep -q '<launchable type="desktop-id">capmon.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not launch capmon.desktop"
  grep -Eq '<image>https?://[^<]+\.png</image>' "$metainfo" || fail "the metainfo names no screenshot"
  grep -qE '@[A-Za-z_]+@' "$metainfo" && fail "the metainfo holds an unreplaced @VARIABLE@"
fi

# Icons: the PNGs have their sizes and are the SVG's current rendering.
for size in 48 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/capmon.png
  [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x${size}" ] ||
    fail "$png is not a ${size}x${size} image"
  rsvg-convert --width "$size" --height "$size" "$src/packaging/capmon.svg" --output "$out/icon-$size.png"
  if ! differ=$(compare -metric AE -fuzz 2% "$png" "$out/icon-$size.png" null: 2>&1) || [ "$differ" != 0 ]; then
    fail "capmon-$size.png is not the rendering of capmon.svg ($differ pixels differ); run make icons"
  fi
done

# Man page: renders without a warning, in a shell as man shows it.
man_page=$share/man/man1/capmon.1.gz
if ! LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" \
  >/dev/null 2>"$out/man-warnings.log" || [ -s "$out/man-warnings.log" ]; then
  fail "man warns: $(cat "$out/man-warnings.log")"
fi
LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$man_page" 2>/dev/null | col -b >"$out/capmon.1.txt"
grep -q "capmon $version" "$out/capmon.1.txt" || fail "the man page does not name version $version"
for text in 70-capmon.rules "Left drag" "Right drag" "waiting for a board 0cbc:0123"; do
  grep -qF "$text" "$out/capmon.1.txt" || fail "the man page does not mention '$text'"
done

# Every option capmon --help lists is documented.
options=$("$root/usr/bin/capmon" --help | grep -oE '(^|[ ,[])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "found no options in capmon --help"
for option in $options; do
  # As a word of its own: -h inside --help does not count.
  word="(^|[^a-z-])$option([^a-z-]|\$)"
  grep -qE -- "$word" "$out/capmon.1.txt" || fail "the man page does not document $option"
  grep -qE -- "$word" "$src/README.md" || fail "README.md does not document $option"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; staged install in $out"
  exit 1
fi
echo "installed files, validators and man page fine (staged in $out)"
