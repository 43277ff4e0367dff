#!/usr/bin/env bash
# Writes the stored pictures of tests/pictures anew from the game as it now draws (after a change to the
# house's look that is meant), then lists what changed. Look at them before you commit them.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target latchkey_tests -j"$(nproc)" > /dev/null
(cd "$build/tests" && LATCHKEY_STORE_PICTURES=1 ./latchkey_tests --gtest_filter='House/StoredPictureTest.*' > /dev/null)
git status --short tests/pictures
