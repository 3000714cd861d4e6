#!/usr/bin/env bash
# Installs, through apt-get (and sudo when not root), those of the named
# Debian packages that are not installed yet. apt-get's errors are shown,
# and a failed install fails the script.
#   bash scripts/install_missing.sh PACKAGE[=CHECK,...]...
# On a machine without apt-get or dpkg-query, the CHECKs tell whether what a
# package gives is there anyway: command:NAME, header:FILE (for the C++
# compiler), pkg-config:MODULE, python:MODULE or file:GLOB. What is missing is
# named (by its Debian package) and the script fails; when all is there, it
# carries on. A package without checks cannot be checked there and is only
# named.
set -euo pipefail

have() {  # CHECK
  local kind=${1%%:*} what=${1#*:}
  case $kind in
    command) command -v "$what" >/dev/null 2>&1 ;;
    header) echo "#include <$what>" | "${CXX:-c++}" -x c++ -E - >/dev/null 2>&1 ;;
    pkg-config) pkg-config --exists "$what" 2>/dev/null ;;
    python) python3 -c "import $what" 2>/dev/null ;;
    file) compgen -G "$what" >/dev/null ;;
    *) echo "install_missing.sh: unknown check '$1'" >&2; return 1 ;;
  esac
}

if command -v apt-get >/dev/null && command -v dpkg-query >/dev/null; then
  missing=()
  for want in "$@"; do
    p=${want%%=*}
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && exit 0
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  # A freshly booted machine may be updating itself: while another apt-get
  # or dpkg holds apt's locks, wait (APT_LOCK_WAIT seconds at most, 180 by
  # default) and try again, instead of failing at once.
  apt_get() {
    local deadline=$((SECONDS + ${APT_LOCK_WAIT:-180})) said="" log
    log=$(mktemp)
    while :; do
      if $sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$log"; then
        rm -f "$log"
        return 0
      fi
      if grep -qE "Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock" "$log" &&
        [ "$SECONDS" -lt "$deadline" ]; then
        [ -n "$said" ] || echo "another apt-get or dpkg is at work; waiting for it (up to ${APT_LOCK_WAIT:-180} s)" >&2
        said=yes
        sleep 5
        continue
      fi
      cat "$log" >&2
      rm -f "$log"
      return 1
    done
  }
  # A failed update is said (apt-get says why above); the lists already here may still serve.
  apt_get update -qq || echo "apt-get update failed; installing from the package lists there are" >&2
  if ! apt_get install -y -qq "${missing[@]}"; then
    echo "could not install: ${missing[*]} (apt-get says why above)" >&2
    exit 1
  fi
  exit 0
fi

missing=()
unchecked=()
for want in "$@"; do
  p=${want%%=*}
  if [ "$want" = "$p" ]; then
    unchecked+=("$p")
    continue
  fi
  IFS=, read -r -a checks <<<"${want#*=}"
  lacks=()
  for c in "${checks[@]}"; do have "$c" || lacks+=("$c"); done
  [ ${#lacks[@]} -eq 0 ] || missing+=("$p (${lacks[*]})")
done
if [ ${#unchecked[@]} -gt 0 ]; then
  echo "no apt-get here: make sure these (Debian's names) are installed: ${unchecked[*]}" >&2
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "no apt-get here, and these are missing; install them (Debian's names; yours may differ):" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
