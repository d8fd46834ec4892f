#!/usr/bin/env bash
# Installs what the build needs on a fresh Debian machine (as root), and nothing when it is there.
set -euo pipefail
# One package a line, so that additions merge cleanly.
packages=(
  cmake
  ninja-build
  g++
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  clang-format
  clang
  python3
  libcli11-dev
  nlohmann-json3-dev
  chromium
  pkg-config
  libpng-dev
  libcairo2-dev
  libtinygltf-dev
  fonts-dejavu-core
  g++-mingw-w64-x86-64-posix
  googletest
  wine64
  fonts-wine
  clang-14
  libclang-rt-14-dev
  dpkg-dev
  file
  liberfa-dev
  munge
  slurmctld
  slurmd
  slurm-client
  iproute2
  procps
  libtomlplusplus-dev
  libsqlite3-dev
  python3-pandas
  python3-pytest
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

# The npm packages of the replay page and its browser tests, exactly as the lock file pins them.
cd "$(dirname "$0")/.."
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
