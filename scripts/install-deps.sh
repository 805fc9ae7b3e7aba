#!/bin/sh
# Installs every Debian 12 package the build, the tests and the demo need.
# Idempotent: packages already present are not touched, and apt is not even
# consulted when nothing is missing.
set -eu

PACKAGES="
build-essential
cmake
pkg-config
qt6-base-dev
qt6-base-dev-tools
qt6-svg-dev
libgl-dev
libsqlite3-dev
sqlite3
libjpeg62-turbo-dev
mdbtools
mdbtools-dev
libsodium-dev
xvfb
xauth
"

# Read PDFs back in the printing tests, which skip those checks without them.
OPTIONAL="
poppler-utils
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

optional_missing=""
for p in $OPTIONAL; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        optional_missing="$optional_missing $p"
    fi
done

if [ -z "$missing" ] && [ -z "$optional_missing" ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
if [ -n "$optional_missing" ]; then
    # Never fatal: without them only some test checks are skipped.
    # shellcheck disable=SC2086
    { [ -n "$missing" ] || $SUDO apt-get update -qq; } &&
        $SUDO apt-get install -y -qq --no-install-recommends $optional_missing ||
        echo "Optional packages not installed:$optional_missing (some test checks are skipped)"
fi
