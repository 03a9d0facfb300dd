#!/usr/bin/env bash
# Runs a Windows program under Wine for CMake and ctest, and says how it
# ended when it failed: a program that ends before its first line (a DLL it
# cannot load, Wine's server gone) leaves no log of its own, and ctest shows
# neither its status nor Wine's messages (WINEDEBUG=-all).
status=0
wine "$@" || status=$?
if [ "$status" -ne 0 ]; then
  printf 'wine-run: %s ended with status %d (0x%x)\n' "${1##*/}" "$status" "$status" >&2
fi
exit "$status"
