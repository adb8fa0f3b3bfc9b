#!/usr/bin/env bash
# Lays out maps/. Until the builder exists this copies the small fixture world.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -d maps ]; then
  echo "maps/ already exists; not touched" >&2
  exit 0
fi
tmp=$(mktemp -d maps.tmp.XXXXXX)
cp -r tests/fixtures/maps/. "$tmp"/
mv "$tmp" maps
echo "maps/ laid out from tests/fixtures/maps"
