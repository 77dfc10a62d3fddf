#!/bin/sh
# Runs a window test as a screen reader meets the program: an X server of its own (Xvfb) and a
# private session bus on which the desktop's accessibility bus is launched, so Qt's bridge to it
# (AT-SPI) is on and the program's accessibility events are sent. Needs the packages xvfb, dbus
# and at-spi2-core.
set -eu
launcher=/usr/libexec/at-spi-bus-launcher
if [ ! -x "$launcher" ]; then
  echo "$launcher (package at-spi2-core) is needed" >&2
  exit 1
fi
exec xvfb-run -a dbus-run-session -- sh -c '
  launcher=$1
  shift
  "$launcher" --launch-immediately &
  started=$!
  status=0
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@" || status=$?
  kill "$started" 2>/dev/null || true
  wait "$started" 2>/dev/null || true
  exit "$status"' sh "$launcher" "$@"
