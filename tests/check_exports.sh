#!/usr/bin/env bash
# Compares the driver library's defined dynamic symbols with its export list.
set -euo pipefail
lib=$1 list=$2
expected=$(sed -e 's/#.*$//' -e 's/^[[:space:]]*//' -e 's/[[:space:]].*$//' "$list" | { grep -v '^$' || true; } | sort -u)
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*$//' | { grep -v '^$' || true; } | sort -u)
if [ "$expected" != "$actual" ]; then
  echo "exported symbols differ from the export list:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "$(echo "$expected" | wc -l) exported names match the list"
