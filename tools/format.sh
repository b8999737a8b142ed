#!/usr/bin/env bash
# Runs clang-format, with the given options, on every C and C++ file.
set -euo pipefail
cd "$(dirname "$0")/.."
find bench examples fuzz include proto src tests -name '*.[ch]' -print0 -o -name '*.cc' -print0 |
  xargs -0 clang-format-19 "$@"
