#!/bin/sh
# Runs a program emcc made under the machine's node, for the try_run checks of a cross build.
exec env NODE_OPTIONS=--no-experimental-fetch node "$@"
