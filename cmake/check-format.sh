#!/usr/bin/env bash
# Fails when a C++ source of the project (every one git tracks) is not formatted by its
# .clang-format.
# Usage: check-format.sh CLANG_FORMAT SOURCE_DIR
set -euo pipefail
clang_format=$1
cd "$2"
git ls-files -z -- '*.cpp' '*.h' | xargs -0 "$clang_format" --dry-run --Werror
