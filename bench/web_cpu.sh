#!/usr/bin/env bash
# The web page's speed and CPU in headless Chromium (see bench/web_cpu.mjs for what is measured):
#   bench/web_cpu.sh [CAPTURE_RUNS [SHOW_RUNS [FROM_S [SECONDS]]]]   (defaults 5 3 3 10)
# Run after ./test --web (it builds build-web/ and installs puppeteer-core in build-web-test/).
set -eu
cd "$(dirname "$0")/.."
[ -f build-web/index.wasm ] || { echo "bench/web_cpu.sh: build first (./run --web --build-only)" >&2; exit 1; }
[ -f build-web-test/node_modules/puppeteer-core/package.json ] || {
    echo "bench/web_cpu.sh: run ./test --web first (it installs puppeteer-core)" >&2
    exit 1
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
NODE_PATH="$PWD/build-web-test/node_modules" node bench/web_cpu.mjs build-web "$@"
