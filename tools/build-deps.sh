#!/usr/bin/env bash
# Usage: build-deps.sh windows|asan|tsan
#
# Fetches and builds the pinned dependencies for one preset, unless the user's cache has them, and
# links the result to build/deps/<preset>. Work happens in a scratch folder and enters the cache by
# one rename, so whatever the cache holds is complete.
set -euo pipefail

preset=$1
root=$(cd "$(dirname "$0")/.." && pwd)
pins=$root/cmake/deps/pins.txt
toolchain=$root/cmake/toolchains/$preset.cmake
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tallyhost

die() {
  echo "error: $*" >&2
  exit 1
}

# Runs a command with its output in the log, which is shown only if it fails.
logged() {
  local failure=$1
  shift
  "$@" >"$scratch/log" 2>&1 && return
  tail -n 60 "$scratch/log" >&2
  die "$failure"
}

digest() { sha256sum | cut -c1-16; }

debian_mirror() {
  {
    apt-get indextargets --format '$(REPO_URI)' 'Label: Debian' 'Codename: bookworm'
    apt-get indextargets --format '$(REPO_URI)' --no-release-info 'Release: bookworm'
  } | sed -n 1p
}

# apt-get on a source list and state of our own, which leaves the system's untouched.
private_apt() {
  apt-get -o Dir::Etc::SourceList="$scratch/sources.list" -o Dir::Etc::SourceParts=/nonexistent \
    -o Dir::State::Lists="$scratch/lists" -o Dir::Cache="$scratch/apt-cache" \
    -o APT::Sandbox::User="$(id -un)" -o Acquire::Retries=3 "$@"
}

fetch_sources() {
  local mirror package suite tarball sha256
  mirror=$(debian_mirror)
  [[ $mirror ]] || die "apt is not configured with a Debian 12 (bookworm) mirror"
  mkdir -p "$scratch"/{lists/partial,apt-cache/archives/partial,sources}
  for suite in $(awk '!/^#/ {print $2}' "$pins" | sort -u); do
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main"
  done >"$scratch/sources.list"

  echo "Reading the source index of $mirror"
  logged "cannot read the source index of $mirror" private_apt update --error-on=any
  cd "$scratch"
  while read -r package suite tarball sha256; do
    echo "Fetching $tarball"
    logged "cannot fetch $package from $mirror" \
      private_apt source --only-source --download-only "$package/$suite"
    [[ -f $tarball ]] || die "$suite no longer has $tarball"
    sha256sum --check --status <<<"$sha256  $tarball" ||
      die "$tarball does not have the SHA-256 pinned in cmake/deps/pins.txt"
    logged "cannot unpack $package" dpkg-source --extract "$package"_*.dsc "sources/$package"
  done < <(grep -v '^#' "$pins")
  mv "$scratch/sources" "$sources"
}

build_prefix() {
  echo "Building the dependencies for $preset, once; this takes a few minutes"
  logged "cannot configure the dependencies" \
    cmake -S "$root/cmake/deps" -B "$scratch/build" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$scratch/prefix" -DSOURCES="$sources"
  NINJA_STATUS='[%p] ' cmake --build "$scratch/build" --target install 2>&1 | tee "$scratch/log" |
    sed -un 's/^\[ *\([0-9]*0%\)\].*/  \1/p' | stdbuf -oL uniq || {
    tail -n 60 "$scratch/log" >&2
    die "cannot build the dependencies"
  }
  mv "$scratch/prefix" "$prefix"
}

compiler=clang++-19
[[ $preset != windows ]] || compiler=x86_64-w64-mingw32-g++-posix
sources=$cache/sources-$(digest <"$pins")
prefix=$cache/$preset-$({
  cat "$root"/cmake/deps/* "$root"/cmake/toolchains/*
  "$compiler" --version
} | digest)

if [[ ! -d $prefix ]]; then
  mkdir -p "$cache"
  exec 9>"$cache/lock"
  flock 9
  scratch=$cache/scratch
  rm -rf "$scratch"
  mkdir "$scratch"
  trap 'rm -rf "$scratch"' EXIT
  [[ -d $sources ]] || fetch_sources
  [[ -d $prefix ]] || build_prefix
fi

link=$root/build/deps/$preset
if [[ $(readlink "$link") != "$prefix" ]]; then
  # Objects and cached flags from other dependencies must not survive.
  rm -rf "$root/build/$preset"
  mkdir -p "$root/build/deps"
  ln -sfn "$prefix" "$link"
fi
