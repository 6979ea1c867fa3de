#!/usr/bin/env bash
# Fails when a C++ source of the project is not formatted by its .clang-format.
# Usage: check-format.sh CLANG_FORMAT SOURCE_DIR
set -euo pipefail
clang_format=$1
cd "$2"
find abi library module_base queue_module host tests bench fuzz \
  \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 "$clang_format" --dry-run --Werror
