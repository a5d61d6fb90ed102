#!/usr/bin/env bash
# Runs one test binary against a private, throw-away Secret Service: a fresh session bus
# with a gnome-keyring-daemon unlocked by a throw-away password, HOME and XDG folders in a
# temporary directory. Never touches the user's real keyring. When dbus-run-session or
# gnome-keyring-daemon is missing, the test still runs and reports why it skips.
set -u

if ! command -v dbus-run-session >/dev/null 2>&1; then
    export VANDRIMEL_KEYRING_SKIP="dbus-run-session is not installed"
    exec "$@"
fi
if ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    export VANDRIMEL_KEYRING_SKIP="gnome-keyring-daemon is not installed"
    exec "$@"
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vandrimel-keyring.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
       XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime"

export VANDRIMEL_KEYRING_SESSION=1
dbus-run-session -- bash -c '
    # A new login keyring is created with this password and left unlocked.
    if ! out=$(echo -n "vandrimel-test-keyring" | gnome-keyring-daemon --unlock --components=secrets 2>&1); then
        export VANDRIMEL_KEYRING_SKIP="gnome-keyring-daemon did not start: $out"
    fi
    # The daemon leaves when this session bus ends.
    exec "$@"
' bash "$@"
