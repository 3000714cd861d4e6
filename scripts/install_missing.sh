#!/usr/bin/env bash
# Installs, through apt-get (and sudo when not root), those of the named
# Debian packages that are not installed yet. Without apt-get (another
# system), it names what to install and goes on: the build says whether it
# was there. apt-get's own errors are shown as they come.
#   bash scripts/install_missing.sh PACKAGE...
set -euo pipefail
if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
  echo "no apt-get here: install these (or your system's packages of the same) if they are missing:" >&2
  echo "  $*" >&2
  exit 0
fi
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! $sudo apt-get update -q; then
  echo "apt-get update failed (above); trying to install from the lists there are" >&2
fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
