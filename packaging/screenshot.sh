#!/usr/bin/env bash
# Takes packaging/screenshot.png (the AppStream screenshot): the window on a
# virtual screen (Xvfb), captured with ImageMagick's import.
# Usage: packaging/screenshot.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
xvfb-run -a -s "-screen 0 1240x980x24" bash -c '
  "$1/bin/submarining" & pid=$!
  sleep 4
  id=$(xdotool search --name "Submarining evaluation" | head -1)
  xdotool windowmove "$id" 0 0
  sleep 1
  import -window "$id" "$2"
  kill "$pid"' screenshot "$build" "$here/screenshot.png"
