#!/usr/bin/env bash
# Installs a built tree into a new prefix and builds hosts against that installed copy alone, once
# through the CMake package and once through pkg-config. The first host is the README's, taken
# from its first C++ block and built with the CMakeLists.txt of its CMake block: it makes a
# database, adds records, searches them and reopens it. The second checks that the engine reads
# the message files installed with it. Before that, every installed header is compiled against
# the copy alone.
#
#   install_test.sh BUILD_DIR SOURCE_DIR CXX GENERATOR [FLAGS]
#
# FLAGS go to every compile and link of the hosts (the sanitizers of a sanitized build).
set -euo pipefail
build=$1
source=$2
cxx=$3
generator=$4
flags=${5:-}
unset LD_LIBRARY_PATH

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

# The README's first C++ block is the host, and its CMake block the CMakeLists.txt beside it.
mkdir -p "$work/readme_host"
awk '/^```cpp$/ { inside = 1; next } /^```$/ { if (inside) exit } inside' "$source/README.md" >"$work/first_host.cpp"
awk '/^```cmake$/ { inside = 1; next } /^```$/ { if (inside) exit } inside' "$source/README.md" \
  >"$work/readme_host/CMakeLists.txt"
for block in first_host.cpp readme_host/CMakeLists.txt; do
  if [ ! -s "$work/$block" ]; then
    echo "README.md shows no block for $block" >&2
    exit 1
  fi
done
cp "$work/first_host.cpp" "$work/readme_host/"

pc=$(find "$prefix" -name korkernel.pc)
resources=$prefix/share/korkernel
for wanted in "$prefix/include/kor/kor.h" "$prefix/include/kor/sql.h" "$resources/kresources/english/kernel_errors.xml" \
  "$resources/kresources/english/sql_errors.xml" "$pc"; do
  if [ ! -f "$wanted" ]; then
    echo "the installed copy lacks $wanted" >&2
    exit 1
  fi
done

# Every installed header finds what it includes within the installed copy.
for header in "$prefix"/include/kor/*.h; do
  echo "#include <kor/$(basename "$header")>"
done >"$work/every_header.cpp"
$cxx -std=c++20 -fsyntax-only -I"$prefix/include" "$work/every_header.cpp"

# The first host prints the titles it finds after the reopen; run again, it opens the database
# that the first run made and finds the same.
expected="Frankenstein"
check_host() {
  local name=$1 program=$2 installed_copy=$3
  local answer run
  mkdir -p "$work/run_$name"
  for run in first second; do
    answer=$(cd "$work/run_$name" && "$program" "$work/run_$name/books.kdb")
    if [ "$answer" != "$expected" ]; then
      printf '%s printed on its %s run:\n%s\ninstead of:\n%s\n' "$name" "$run" "$answer" "$expected" >&2
      exit 1
    fi
  done
  (cd "$work/run_$name" && "$installed_copy" "$resources")
  echo "$name: ok"
}

cmake -S "$work/readme_host" -B "$work/readme_build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake.log"
cmake --build "$work/readme_build" >>"$work/cmake.log"
cmake -S "$source/tests/install/host" -B "$work/cmake_build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_PREFIX_PATH="$prefix" >>"$work/cmake.log"
cmake --build "$work/cmake_build" >>"$work/cmake.log"
check_host "CMake package" "$work/readme_build/first_host" "$work/cmake_build/installed_copy"

export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$pc")
libdir=$(pkg-config --variable=libdir korkernel)
mkdir -p "$work/pc_build"
# shellcheck disable=SC2046,SC2086
$cxx -std=c++20 $flags "$work/first_host.cpp" $(pkg-config --cflags --libs korkernel) -Wl,-rpath,"$libdir" \
  -o "$work/pc_build/first_host"
# shellcheck disable=SC2046,SC2086
$cxx -std=c++20 $flags "$source/tests/install/host/installed_copy.cpp" $(pkg-config --cflags --libs korkernel) \
  -Wl,-rpath,"$libdir" -o "$work/pc_build/installed_copy"
check_host "pkg-config" "$work/pc_build/first_host" "$work/pc_build/installed_copy"
