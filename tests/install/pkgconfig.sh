#!/bin/sh
# Installs the build into a scratch prefix, then builds and runs a C program found through
# pkg-config and another found through the CMake package.
set -eu
build=$1 scratch=$2 program=$3
rm -rf "$scratch"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
libdir=$(ls -d "$scratch"/prefix/lib*/pkgconfig | head -n 1)
export PKG_CONFIG_PATH="$libdir"
cc -std=c11 -Wall -Werror -o "$scratch/program" "$program" $(pkg-config --cflags --libs metaink)
LD_LIBRARY_PATH=$(dirname "$libdir") "$scratch/program"

mkdir -p "$scratch/cmake"
cat >"$scratch/cmake/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(UsesMetaink C)
find_package(Metaink REQUIRED)
add_executable(program $program)
target_link_libraries(program PRIVATE Metaink::metaink)
CMAKE
cmake -S "$scratch/cmake" -B "$scratch/cmake/build" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/cmake/build" >/dev/null
LD_LIBRARY_PATH=$(dirname "$libdir") "$scratch/cmake/build/program"
