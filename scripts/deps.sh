#!/usr/bin/env bash
# Installs the packages the build needs, when some are missing (Debian).
set -euo pipefail
packages=(cmake ninja-build ccache g++ clang libclang-rt-dev pkg-config clang-format
  libicu-dev libexpat1-dev antlr libantlr-dev flex libfl-dev zlib1g-dev libjpeg-dev libtiff-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev locales)

# Runs a command as root: directly, or through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "deps.sh: this needs root, or sudo, to run: $*" >&2
    exit 1
  fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "deps.sh: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
# The tests read numbers under a locale whose decimal point is a comma, as a host may set it.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
