#!/usr/bin/env bash
# Builds the .deb from a configured and built tree, unpacks it with dpkg -x into a temporary
# root and checks what a user would get: the file list, the control fields, the menu entry,
# the icons, the manual pages, and linkveil-cli rewriting a small site from there.
# Usage: deb_test.sh <build folder> <project version> <cpack program>
set -euo pipefail
build=$1
version=$2
cpack=$3

for tool in dpkg-deb dpkg-shlibdeps file; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/deps installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# --- Build the package -------------------------------------------------------------------
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack did not build the package" >&2
    exit 1
fi
debs=("$work"/out/*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "FAIL: expected one .deb, found: ${debs[*]}" >&2
    exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"

# --- Control fields ----------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = linkveil ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version-1" ] || fail "Version is '$(field Version)', expected '$version-1'"
[[ "$(field Maintainer)" =~ \.example\>$ ]] || fail "Maintainer '$(field Maintainer)' is not under .example"
depends=$(field Depends)
echo "Depends: $depends"
for lib in libqt6core6 libqt6gui6 libqt6widgets6; do
    # Debian 13 renamed them with a t64 suffix.
    grep -Eq "(^|, )$lib(t64)?( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -Eq "(^|, )qt6-qpa-plugins(,|$)" <<<"$depends" || fail "Depends lacks qt6-qpa-plugins: $depends"

# --- Exactly the files we mean to ship -----------------------------------------------------
expected=$(
    cat <<'LIST'
./usr/bin/linkveil
./usr/bin/linkveil-cli
./usr/share/applications/linkveil.desktop
./usr/share/doc/linkveil/changelog.Debian.gz
./usr/share/doc/linkveil/copyright
./usr/share/icons/hicolor/16x16/apps/linkveil.png
./usr/share/icons/hicolor/32x32/apps/linkveil.png
./usr/share/icons/hicolor/48x48/apps/linkveil.png
./usr/share/icons/hicolor/scalable/apps/linkveil.svg
./usr/share/man/man1/linkveil-cli.1.gz
./usr/share/man/man1/linkveil.1.gz
LIST
)
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
if [ "$actual" != "$expected" ]; then
    fail "the package's files differ from the expected list:"
    diff <(echo "$expected") <(echo "$actual") >&2 || true
fi

root=$work/root
dpkg -x "$deb" "$root"

# --- Programs ----------------------------------------------------------------------------
for program in linkveil linkveil-cli; do
    path=$root/usr/bin/$program
    [ -x "$path" ] || { fail "$program is missing or not executable"; continue; }
    # Nothing may point back into the build tree, and every library must resolve.
    if readelf -d "$path" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
        fail "$program keeps a run path into the build tree"
    fi
    if ldd "$path" | grep -q 'not found'; then
        fail "$program has unresolved libraries: $(ldd "$path" | grep 'not found' | tr '\n' ' ')"
    fi
done

# Resellers brand the installed program: its branding block must survive the stripping,
# the marker at its start and its copy right after the 1060-byte block.
marker='kqgda[iv164pzzmhqtkd27061c5148qhgwxvaj51pkylo6ufbxmevz2c7021'
offsets=$(grep -aobF "$marker" "$root/usr/bin/linkveil" | cut -d: -f1 | tr '\n' ' ') || true
read -r -a found <<<"$offsets"
if [ "${#found[@]}" -ne 2 ] || [ $((found[1] - found[0])) -ne 1060 ]; then
    fail "the packaged linkveil does not hold the branding block once (marker at: ${offsets:-nowhere})"
fi

cli=$root/usr/bin/linkveil-cli
got=$("$cli" --version) || fail "linkveil-cli --version exited with $?"
[ "$got" = "linkveil-cli $version" ] || fail "linkveil-cli --version printed '$got'"

# A real run on a small site: one link per page to rewrite, one plain link and one in a
# comment to leave alone.
site=$work/site
mkdir -p "$site/sub"
printf '<p><a href="https://shop.example/item.php?id=7">Buy</a> <a href="about.html">About</a></p>\n' \
    >"$site/index.html"
printf '<a href="go.php?x=1">Go</a>\n<!-- <a href="old.php?x=1">Old</a> -->\n' >"$site/sub/page.php"
handlers() {
    printf " onMouseOver=\"window.status='%s';return true;\" onMouseOut=\"window.status=' ';return true;\">" "$1"
}
want_index="<p><a href=\"https://shop.example/item.php?id=7\"$(handlers https://shop.example)Buy</a> <a href=\"about.html\">About</a></p>"
want_page="<a href=\"go.php?x=1\"$(handlers go.php)Go</a>
<!-- <a href=\"old.php?x=1\">Old</a> -->"
summary=$("$cli" --site "$site/index.html" 2>"$work/cli.err") || fail "linkveil-cli --site exited with $?: $(cat "$work/cli.err")"
[ "$summary" = $'2 web pages checked\n2 updates made' ] || fail "summary was: $summary"
[ ! -s "$work/cli.err" ] || fail "linkveil-cli wrote to standard error: $(cat "$work/cli.err")"
[ "$(cat "$site/index.html")" = "$want_index" ] || fail "index.html came out as: $(cat "$site/index.html")"
[ "$(cat "$site/sub/page.php")" = "$want_page" ] || fail "sub/page.php came out as: $(cat "$site/sub/page.php")"
leftovers=$(find "$site" -name '*lvtmp*')
[ -z "$leftovers" ] || fail "temporary files left beside the pages: $leftovers"

# The changelog is written by hand: its newest entry must be this version.
changelog=$root/usr/share/doc/linkveil/changelog.Debian.gz
newest=$(gzip -dc "$changelog" | head -n 1)
[[ "$newest" == "linkveil ($version-1) "* ]] ||
    fail "the changelog's newest entry is '$newest', not version $version-1"

# --- Menu entry --------------------------------------------------------------------------
desktop=$root/usr/share/applications/linkveil.desktop
if [ -f "$desktop" ]; then
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" || fail "desktop-file-validate rejects linkveil.desktop"
    else
        echo "note: desktop-file-validate is not installed; the entry is checked by hand only"
    fi
    grep -qx 'Type=Application' "$desktop" || fail "the entry is not an application"
    grep -qx 'Categories=Development;WebDevelopment;' "$desktop" || fail "the entry's categories are wrong"
    exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$root/usr/bin/$exec_program" ] || fail "Exec=$exec_program is not a program of the package"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "Icon=$icon has no icon in the package"
fi

# --- Icons -------------------------------------------------------------------------------
png_size() { # width x height from the PNG header, after checking its signature
    local bytes
    read -r -a bytes <<<"$(od -An -tu1 -N24 "$1" | tr -s ' \n' '  ')"
    [ "${bytes[*]:0:8}" = "137 80 78 71 13 10 26 10" ] || { echo "not a PNG"; return; }
    echo "$(((bytes[16] << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19]))x$(((bytes[20] << 24) | (bytes[21] << 16) | (bytes[22] << 8) | bytes[23]))"
}
for size in 16 32 48; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/linkveil.png
    [ -f "$png" ] || continue
    got=$(png_size "$png")
    [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done
svg=$root/usr/share/icons/hicolor/scalable/apps/linkveil.svg
if [ -f "$svg" ]; then
    grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" && grep -q '<path ' "$svg" ||
        fail "linkveil.svg is not an SVG picture with a path"
fi

# --- Manual pages ------------------------------------------------------------------------
if command -v man >/dev/null; then
    for page in linkveil linkveil-cli; do
        file=$root/usr/share/man/man1/$page.1.gz
        [ -f "$file" ] || continue
        LC_ALL=C MANWIDTH=80 man --warnings -l "$file" >"$work/$page.txt" 2>"$work/$page.warnings" ||
            fail "man -l $page.1.gz failed"
        [ ! -s "$work/$page.warnings" ] || fail "$page.1 renders with warnings: $(cat "$work/$page.warnings")"
        grep -q "^NAME" "$work/$page.txt" && grep -Eq "^ *$page +- " "$work/$page.txt" ||
            fail "$page.1 has no NAME line for $page"
    done
    # The version is filled in at build time; the footer shows it.
    for page in linkveil linkveil-cli; do
        grep -q "Linkveil $version" "$work/$page.txt" || fail "$page.1 does not show version $version"
        ! grep -q '@[A-Z_]*@' "$work/$page.txt" || fail "$page.1 still holds a placeholder"
    done
    # Every option that linkveil-cli --help lists must be in its manual page.
    options=$("$cli" --help | sed -n 's/^  \(-h, \)\{0,1\}\(--[a-z-]*\).*/\2/p')
    [ -n "$options" ] || fail "no options found in linkveil-cli --help"
    for option in $options; do
        grep -q -- "$option" "$work/linkveil-cli.txt" || fail "the manual page does not describe $option"
    done
else
    fail "man is not installed (scripts/deps installs man-db)"
fi

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all package checks passed"
