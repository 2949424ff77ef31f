#!/usr/bin/env bash
# Builds the Debian package from this build with CPack, checks its control fields and
# contents, installs it with dpkg into a throw-away root (maintainer scripts run outside a
# chroot, on that root), removes and purges it there, and runs lintian on it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps systemd-sysusers systemd-tmpfiles; do
  command -v "$tool" >/dev/null 2>&1 || { echo "no $tool" >&2; exit 77; }
done

if ! (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  fail "cpack"
  finish
fi
deb=$(ls "$work"/out/tavlesrv_*.deb)

# ---- Control fields ----
version_line=$("$build/app/tavlesrv" --version)
[[ $version_line =~ ^tavlesrv\ ([0-9]+\.[0-9]+)\ \(update\ ([0-9]+), ]] || fail "--version: $version_line"
version="${BASH_REMATCH[1]}.${BASH_REMATCH[2]}"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == tavlesrv ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), not $version"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "Architecture: $(field Architecture)"
[[ $(field Section) == web ]] || fail "Section: $(field Section)"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ $(field Description) == "document server of the Kvernstad business package"* ]] ||
  fail "Description: $(field Description)"
depends=$(field Depends)
# The libraries the program is linked with, found by dpkg-shlibdeps.
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libmariadb3 libssl3; do
  [[ ", $depends," == *", $library"[\ ,]* ]] || fail "Depends lacks $library: $depends"
done
grep -qF 'systemd | systemd-standalone-sysusers' <<<"$depends" || fail "Depends lacks sysusers: $depends"
# The browser engine is a package of its own, only suggested: the program never links it.
info=$(dpkg-deb -I "$deb")
grep -qi webengine <<<"$info" && fail "the main package names Qt WebEngine: $(grep -i webengine <<<"$info")"
[[ $(field Suggests) == *tavlesrv-webreader* ]] || fail "Suggests lacks tavlesrv-webreader: $(field Suggests)"
for script in postinst postrm; do
  grep -qE "^ +[0-9]+ bytes, +[0-9]+ lines +\* +$script +#!/bin/sh" <<<"$info" ||
    fail "no executable $script"
done

# ---- Contents ----
contents=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort -k3)
expected="-rwxr-xr-x root/root ./usr/bin/tavlesrv
lrwxrwxrwx root/root ./usr/bin/tekvind
-rw-r--r-- root/root ./usr/lib/systemd/system/tavlesrv.service
-rw-r--r-- root/root ./usr/lib/sysusers.d/tavlesrv.conf
-rw-r--r-- root/root ./usr/lib/tmpfiles.d/tavlesrv.conf
-rw-r--r-- root/root ./usr/share/applications/tavlesrv.desktop
-rw-r--r-- root/root ./usr/share/applications/tekvind.desktop
-rw-r--r-- root/root ./usr/share/doc/tavlesrv/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/tavlesrv/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/tavlesrv.svg
-rw-r--r-- root/root ./usr/share/man/man1/tavlesrv.1.gz
lrwxrwxrwx root/root ./usr/share/man/man1/tekvind.1.gz"
[[ $contents == "$expected" ]] || fail "contents:
$contents
expected:
$expected"

# ---- Install, reinstall, remove and purge in a throw-away root ----
if ((EUID != 0)); then
  echo "not root: the install into a throw-away root is left out" >&2
else
  root=$work/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/etc"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  printf 'root:x:0:0:root:/root:/bin/sh\n' >"$root/etc/passwd"
  printf 'root:x:0:\n' >"$root/etc/group"
  # The libraries live on this machine, not in the root: dependencies are not checked there.
  dpkg_root=(dpkg --root="$root" --log=/dev/null --force-script-chrootless --force-depends)
  install_ok=1
  for round in install reinstall; do
    if ! "${dpkg_root[@]}" -i "$deb" >"$work/dpkg.log" 2>&1; then
      cat "$work/dpkg.log" >&2
      fail "dpkg -i ($round) into the throw-away root"
      install_ok=0
    fi
  done
  if ((install_ok)); then
    account=$(grep '^tavlesrv:' "$root/etc/passwd" || true)
    [[ $(grep -c '^tavlesrv:' "$root/etc/passwd") == 1 ]] || fail "account lines: $account"
    IFS=: read -r _ _ uid gid _ home shell <<<"$account"
    [[ $home == /var/lib/tavlesrv && $shell == /usr/sbin/nologin ]] ||
      fail "account tavlesrv: $account"
    grep -q "^tavlesrv:x:$gid:" "$root/etc/group" || fail "no group tavlesrv with id $gid"
    [[ $(stat -c '%u %g %a' "$root/var/lib/tavlesrv") == "$uid $gid 750" ]] ||
      fail "/var/lib/tavlesrv: $(stat -c '%u %g %a' "$root/var/lib/tavlesrv")"
    [[ -x $root/usr/bin/tavlesrv && -f $root/usr/lib/systemd/system/tavlesrv.service ]] ||
      fail "program or unit not installed"
    # Nothing is enabled or started by the install.
    enabled=$(find "$root/etc" -name 'tavlesrv.service')
    [[ -z $enabled ]] || fail "the unit was enabled: $enabled"
    [[ $(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' tavlesrv) == "install ok installed" ]] ||
      fail "dpkg does not record tavlesrv as installed"

    "${dpkg_root[@]}" --remove tavlesrv >"$work/dpkg.log" 2>&1 || fail "dpkg --remove"
    [[ ! -e $root/usr/bin/tavlesrv ]] || fail "program left after remove"
    "${dpkg_root[@]}" --purge tavlesrv >"$work/dpkg.log" 2>&1 || fail "dpkg --purge"
    # The company's settings, certificate and log stay, and so does their owner.
    [[ -d $root/var/lib/tavlesrv ]] || fail "purge removed /var/lib/tavlesrv"
    grep -q '^tavlesrv:' "$root/etc/passwd" || fail "purge removed the account"
  fi
fi

# ---- The web reader's package, where Qt WebEngine was there to build its module ----
webreader=
webview=
[[ -d $build/lib ]] && webview=$(find "$build/lib" -name tavlesrv-webview.so | head -n 1)
if [[ -n $webview ]]; then
  webreader=$(ls "$work"/out/tavlesrv-webreader_*.deb 2>/dev/null || true)
  if [[ -z $webreader ]]; then
    fail "no tavlesrv-webreader package"
  else
    wfield() { dpkg-deb -f "$webreader" "$1"; }
    [[ $(wfield Package) == tavlesrv-webreader ]] || fail "webreader Package: $(wfield Package)"
    [[ $(wfield Version) == "$version" ]] || fail "webreader Version: $(wfield Version)"
    wdepends=$(wfield Depends)
    for library in "tavlesrv (= $version)" libqt6webenginewidgets6 libqt6webenginecore6; do
      [[ ", $wdepends," == *", $library"[\ ,]* ]] || fail "webreader Depends lacks $library: $wdepends"
    done
    wcontents=$(dpkg-deb -c "$webreader" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort -k3)
    wexpected="-rw-r--r-- root/root ./usr/${webview#"$build"/}
-rw-r--r-- root/root ./usr/share/doc/tavlesrv-webreader/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/tavlesrv-webreader/copyright"
    [[ $wcontents == "$wexpected" ]] || fail "webreader contents:
$wcontents
expected:
$wexpected"
  fi
fi

# ---- lintian: no errors ----
if command -v lintian >/dev/null 2>&1; then
  for package in "$deb" $webreader; do
    findings=$(lintian --pedantic --display-info "$package" 2>&1 | grep -v 'running with root privileges' || true)
    [[ -n $findings ]] && echo "lintian $(basename "$package"):" && echo "$findings"
    if grep -q '^E:' <<<"$findings"; then fail "lintian errors in $(basename "$package")"; fi
  done
else
  echo "no lintian: left out" >&2
fi

finish
