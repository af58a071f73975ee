#!/usr/bin/env bash
# Runs a test program inside a private D-Bus session with an unlocked GNOME Keyring, all under a
# throwaway home directory. When the keyring cannot start, the program still runs, with
# NARVO_NO_KEYRING naming the reason, and its tests skip with that message.
set -u
prog=$1
shift
home=$(mktemp -d /tmp/narvo-keyring-XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -m 0700 "$home/run"
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
for tool in dbus-run-session gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null; then
    NARVO_NO_KEYRING="$tool is not installed" exec "$prog" "$@"
  fi
done
exec dbus-run-session -- bash -c '
  if ! printf "narvo-test" | gnome-keyring-daemon --unlock --components=secrets --daemonize \
      >/dev/null 2>"$HOME/keyring.err"; then
    export NARVO_NO_KEYRING="gnome-keyring-daemon did not start: $(head -c 300 "$HOME/keyring.err")"
  fi
  exec "$@"' bash "$prog" "$@"
