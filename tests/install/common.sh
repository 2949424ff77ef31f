# Shared by the install checks (sourced). $1 of the check is the build folder.
set -euo pipefail

build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tavlesrv-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Installs the build into a fresh folder below $work and prints its path.
install_tree() {
  local dest=$work/dest-$RANDOM
  DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
  echo "$dest"
}

finish() {
  if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks hold"
}
