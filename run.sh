#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kwil on its embedded database
# beside the built program.
set -euo pipefail
KWIL_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$KWIL_ROOT/tools/deps.sh"
kwil_install_deps
kwil_build "$KWIL_ROOT/build" Release
# On Wayland the program runs itself through XWayland.
exec "$KWIL_ROOT/build/bin/kwil"
