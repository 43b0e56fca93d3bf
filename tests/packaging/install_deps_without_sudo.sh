#!/usr/bin/env bash
# scripts/install-deps for a user who is not root on a machine without sudo:
# the exact apt-get line for an administrator, and a failure, instead of
# "sudo: command not found". The user, the missing packages and the absence
# of sudo are made up by commands of this test on a PATH of its own.
# Usage: install_deps_without_sudo.sh SOURCE_DIR
set -euo pipefail
source=$1
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
printf '#!/bin/sh\necho 1000\n' >"$bin/id"
printf '#!/bin/sh\nexit 1\n' >"$bin/dpkg-query"  # nothing is installed
chmod +x "$bin/id" "$bin/dpkg-query"
ln -s "$(command -v grep)" "$bin/grep"
status=0
output=$(PATH=$bin /bin/bash "$source/scripts/install-deps" 2>&1) || status=$?
[ "$status" -ne 0 ] || { echo "FAILED: install-deps succeeded without a way to install"; exit 1; }
expected="  apt-get install --no-install-recommends $("$source/scripts/install-deps" --list | tr '\n' ' ' | sed 's/ $//')"
grep -qxF -- "$expected" <<<"$output" || { echo "FAILED: no apt-get line in: $output"; exit 1; }
grep -q "sudo: command not found" <<<"$output" && { echo "FAILED: $output"; exit 1; }
echo "install-deps without sudo checked"
