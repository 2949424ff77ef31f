#!/usr/bin/env bash
# systemd-analyze verifies the installed unit (its program and manual page included) and
# scores its hardening. The root holds copies of this machine's units, so the unit's
# dependencies (sysinit.target, network-online.target, ...) resolve.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

command -v systemd-analyze >/dev/null 2>&1 || { echo "no systemd-analyze" >&2; exit 77; }
[[ -d /usr/lib/systemd/system ]] || { echo "no system units to verify against" >&2; exit 77; }

dest=$(install_tree)
cp -rn /usr/lib/systemd/system/. "$dest/usr/lib/systemd/system/"

# Documentation=man:tavlesrv(1) is looked up with man, here in the installed tree.
if ! output=$(MANPATH=$dest/usr/share/man systemd-analyze verify --root="$dest" \
  tavlesrv.service 2>&1); then
  fail "systemd-analyze verify: $output"
elif [[ -n $output ]]; then
  # Settings it could not parse are only warned about.
  fail "systemd-analyze verify warns: $output"
fi

# Exposure 0 (locked down) to 10 (unprotected); the threshold is in tenths.
if ! score=$(systemd-analyze security --offline=yes --root="$dest" --threshold=20 \
  tavlesrv.service 2>&1); then
  fail "hardening exposure above 2.0: $(grep 'Overall exposure' <<<"$score")"
fi
grep 'Overall exposure' <<<"$score" || true

finish
