#!/bin/sh
# Runs a command against a throw-away Secret Service (the keyring that holds
# the saved accounts), so that tests exercise the real credential storage
# without touching the user's own keyring:
#
#     scripts/with-keyring.sh ctest --test-dir build
#
# A private D-Bus session bus, a fresh HOME and XDG_RUNTIME_DIR (mode 700),
# and gnome-keyring-daemon unlocked with an empty password. Everything is
# removed afterwards; the command's exit status is the script's.
set -eu

if [ "$#" -eq 0 ]; then
    echo "usage: $0 <command> [arguments...]" >&2
    exit 2
fi

if [ -z "${TAVLOPOS_KEYRING_SESSION:-}" ]; then
    exec env TAVLOPOS_KEYRING_SESSION=1 dbus-run-session -- sh "$0" "$@"
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/tavlopos-keyring.XXXXXX")
chmod 700 "$root"
mkdir -m 700 "$root/home" "$root/run"
export HOME="$root/home"
export XDG_RUNTIME_DIR="$root/run"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"

# The empty password must arrive as a line, or the daemon asks for a prompt.
set -a
eval "$(echo '' | gnome-keyring-daemon --unlock --components=secrets)"
set +a
# Tests that use the keyring fail (instead of skipping) when it is missing here.
export TAVLOPOS_REQUIRE_KEYRING=1

status=0
"$@" || status=$?

# The daemon leaves with the session bus; its files go with the directory.
rm -rf "$root"
exit "$status"
