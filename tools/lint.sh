#!/usr/bin/env bash
# Usage: lint.sh JOBS
#
# Runs clang-tidy on the shipped sources, as the Windows build compiles them.
set -euo pipefail
cd "$(dirname "$0")/.."

# Clang does not find the C++ library of Debian's MinGW by itself.
library=$(x86_64-w64-mingw32-g++-posix -print-file-name=include/c++)
echo "Running clang-tidy"
find src -name '*.cc' ! -name '*_test.cc' ! -name '*_posix.cc' -print0 |
  xargs -0 -n 1 -P "$1" clang-tidy-19 --quiet -p "${BUILD_DIR:-build/windows}" \
    --extra-arg=-w --extra-arg=-fno-caret-diagnostics \
    --extra-arg="-isystem$library" --extra-arg="-isystem$library/x86_64-w64-mingw32"
