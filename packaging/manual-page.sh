#!/usr/bin/env bash
# Writes a program's manual page from its own --help and --version (help2man),
# with a section per subcommand made from that subcommand's --help, so that
# the page cannot drift from the program. The page is written gzipped.
# Usage: manual-page.sh HELP2MAN PROGRAM DESCRIPTION OUTPUT.gz [SUBCOMMAND...]
# (a subcommand of two words is given as one argument: "binout read").
set -euo pipefail
help2man=$1 program=$2 description=$3 output=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

include=()
if [ $# -gt 0 ]; then
  include=(--include="$work/include")
  {
    echo "[COMMANDS]"
    for sub in "$@"; do
      echo ".SS \"$(basename "$program") $sub\""
      echo ".nf"
      # shellcheck disable=SC2086  # a subcommand of two words is two arguments
      # roff: backslashes and minus signs escaped (options copy as typed),
      # a line starting with a control character guarded.
      "$program" $sub --help |
        sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
      echo ".fi"
    done
  } >"$work/include"
fi
"$help2man" --no-info --section=1 --name="$description" "${include[@]}" \
  --output="$work/page" "$program"
gzip -9n <"$work/page" >"$output.tmp"
mv "$output.tmp" "$output"
