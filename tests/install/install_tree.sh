#!/usr/bin/env bash
# Installs the program into a temporary DESTDIR and checks the tree it leaves.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

dest=$(install_tree)

# The web reader's module (package tavlesrv-webreader), where Qt WebEngine was there to build it.
webview_module=
webview_docs=
# Sanitizer builds have no module and no lib/ folder at all.
webview=
[[ -d $build/lib ]] && webview=$(find "$build/lib" -name tavlesrv-webview.so | head -n 1)
if [[ -n $webview ]]; then
  # The build tree keeps it where the installed program finds it: <prefix>/lib/.../tavlesrv.
  webview_module="usr/${webview#"$build"/}"$' 644\n'
  webview_docs=$'usr/share/doc/tavlesrv-webreader/changelog.gz 644\nusr/share/doc/tavlesrv-webreader/copyright 644\n'
fi

expected="usr/bin/tavlesrv 755
usr/lib/systemd/system/tavlesrv.service 644
usr/lib/sysusers.d/tavlesrv.conf 644
${webview_module}usr/lib/tmpfiles.d/tavlesrv.conf 644
usr/share/applications/tavlesrv.desktop 644
usr/share/applications/tekvind.desktop 644
${webview_docs}usr/share/doc/tavlesrv/changelog.gz 644
usr/share/doc/tavlesrv/copyright 644
usr/share/icons/hicolor/scalable/apps/tavlesrv.svg 644
usr/share/man/man1/tavlesrv.1.gz 644"
expected=$(sort <<<"$expected")
actual=$(cd "$dest" && find . -type f -printf '%P %m\n' | sort)
[[ $actual == "$expected" ]] || fail "installed files and modes:
$actual
expected:
$expected"

# The editor's name is a link to the program, and its launcher opens text files.
[[ $(readlink "$dest/usr/bin/tekvind") == tavlesrv ]] || fail "usr/bin/tekvind is no link to tavlesrv"
editor_desktop=$dest/usr/share/applications/tekvind.desktop
grep -qx 'Exec=tekvind %f' "$editor_desktop" || fail "tekvind launcher without Exec=tekvind %f"
grep -qx 'MimeType=text/plain;text/csv;' "$editor_desktop" || fail "tekvind launcher without its types"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$editor_desktop" || fail "desktop-file-validate tekvind.desktop"
fi

# The installed program runs and names its version; the changelog carries the same one.
version_line=$("$dest/usr/bin/tavlesrv" --version) || fail "tavlesrv --version failed"
if [[ $version_line =~ ^tavlesrv\ ([0-9]+\.[0-9]+)\ \(update\ ([0-9]+), ]]; then
  version="${BASH_REMATCH[1]}.${BASH_REMATCH[2]}"
  head=$(zcat "$dest/usr/share/doc/tavlesrv/changelog.gz" | head -n1)
  [[ $head == "tavlesrv ($version) stable; urgency=medium" ]] ||
    fail "changelog head '$head' does not carry version $version"
else
  fail "unexpected --version output: $version_line"
fi

# Compressed files carry no time stamp, so two builds give the same bytes.
for gz in usr/share/man/man1/tavlesrv.1.gz usr/share/doc/tavlesrv/changelog.gz; do
  gzip -t "$dest/$gz" || fail "$gz is no valid gzip file"
  mtime=$(od -An -tx1 -j4 -N4 "$dest/$gz" | tr -d ' \n')
  [[ $mtime == 00000000 ]] || fail "$gz has a time stamp in its gzip head"
done

# The manual page formats without a warning and names every option --help names.
warnings=$(zcat "$dest/usr/share/man/man1/tavlesrv.1.gz" |
  LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1) || fail "groff failed on the manual page"
[[ -z $warnings ]] || fail "manual page warnings: $warnings"
manual=$(zcat "$dest/usr/share/man/man1/tavlesrv.1.gz" | LC_ALL=C.UTF-8 groff -man -Tutf8 2>/dev/null |
  sed 's/.\x08//g')
help=$("$dest/usr/bin/tavlesrv" --help)
for option in $(grep -oE '^ +(-[a-z], )?--?[a-z]+' <<<"$help" | grep -oE -- '--?[a-z]+' | sort -u); do
  [[ $option == -h ]] && continue
  grep -qF -- "$option" <<<"$manual" || fail "the manual page does not name $option"
done

# The launcher starts the installed program with the installed icon.
desktop=$dest/usr/share/applications/tavlesrv.desktop
grep -qx 'Exec=tavlesrv' "$desktop" || fail "launcher without Exec=tavlesrv"
grep -qx 'Icon=tavlesrv' "$desktop" || fail "launcher without Icon=tavlesrv"
grep -qx 'Type=Application' "$desktop" || fail "launcher without Type=Application"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
fi
if command -v file >/dev/null 2>&1; then
  [[ $(file -b "$dest/usr/share/icons/hicolor/scalable/apps/tavlesrv.svg") == *SVG* ]] ||
    fail "the icon is no SVG picture"
fi

head -n1 "$dest/usr/share/doc/tavlesrv/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright file not in the machine-readable format"

finish
