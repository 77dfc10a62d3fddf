#!/bin/sh
# Runs a window test on an X server of its own (Xvfb) with a private session bus, where the
# test's own watcher of StatusNotifierItems stands in for the desktop's tray: Qt's tray icon
# speaks D-Bus only on the X platform. Needs the packages xvfb and dbus.
set -eu
exec xvfb-run -a dbus-run-session -- env QT_QPA_PLATFORM=xcb "$@"
