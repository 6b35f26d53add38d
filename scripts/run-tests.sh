#!/usr/bin/env bash
# Installs what is missing, builds Fabulor and its tests, starts the sound and speech services
# that the tests listen to, and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFABULOR_WERROR=ON >/dev/null
cmake --build "$top/build" -j"$(nproc)"
cd "$top/build"
exec "$top/scripts/speech-services.sh" ctest --output-on-failure -j"$(nproc)" "$@"
