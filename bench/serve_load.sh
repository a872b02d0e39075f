#!/usr/bin/env bash
# The explorer's server under load on 127.0.0.1: CLIENTS connections (8 unless given) ask for random
# tiles at random levels for SECONDS (30 unless given) with wrk; reports tiles a second, median and
# 99th-percentile latency, lost requests (errors and answers other than 200) and the server's peak
# memory (VmHWM). Before that, on a server just started (nothing cached), the map's first screen:
# the 16 tiles of level 2 and 4 of level 3 fetched at once, and its time.
# Usage: bench/serve_load.sh [RENDERER [SECONDS [CLIENTS [CACHE_MB]]]]
#        (default build/renderer/kvirlamo-render, 30 s, 8 clients, the server's 256 MB of cache)
# Goals: no lost request; peak memory within the cache plus 64 MB; the first screen under a second.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
renderer="${1:-$root/build/renderer/kvirlamo-render}"
seconds="${2:-30}"
clients="${3:-8}"
cache_mb="${4:-256}"
bash "$root/scripts/install-packages.sh" wrk curl
work=$(mktemp -d)
server=""
stop_server() {
    if [[ -n "$server" ]]; then
        kill -TERM "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
        server=""
    fi
}
trap 'stop_server; rm -rf "$work"' EXIT

# Starts a server on a free port; sets $server and $port.
start_server() {
    "$renderer" serve --port 0 --cache-mb "$cache_mb" >"$work/address" 2>"$work/errors" &
    server=$!
    for _ in $(seq 100); do
        port=$(sed -n 's|^Kvirlamo explorer: http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$work/address")
        [[ -n "$port" ]] && return 0
        sleep 0.1
    done
    echo "the server did not start: $(cat "$work/errors")" >&2
    exit 1
}

start_server
urls=()
for y in 0 1 2 3; do for x in 0 1 2 3; do urls+=("http://127.0.0.1:$port/tile/2/$x/$y.png"); done; done
for x in 3 4; do for y in 3 4; do urls+=("http://127.0.0.1:$port/tile/3/$x/$y.png"); done; done
start=$(date +%s.%N)
curl --silent --fail --parallel --parallel-max 20 $(printf -- '-o /dev/null %s ' "${urls[@]}") 2>/dev/null
end=$(date +%s.%N)
first_screen=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
stop_server

start_server
cat >"$work/tiles.lua" <<'LUA'
-- Random tiles at random levels, 0 to 16; every answer that is not 200 counts as lost.
math.randomseed(os.time())
lost = 0
request = function()
    local level = math.random(0, 16)
    local count = 2 ^ level
    return wrk.format("GET", string.format("/tile/%d/%d/%d.png", level, math.random(0, count - 1),
        math.random(0, count - 1)))
end
response = function(status)
    if status ~= 200 then lost = lost + 1 end
end
done = function(summary, latency, requests)
    local errors = summary.errors
    io.write(string.format("requests %d\nseconds %.3f\nmedian_ms %.2f\np99_ms %.2f\nsocket_errors %d\nnot_200 %d\n",
        summary.requests, summary.duration / 1e6, latency:percentile(50) / 1000, latency:percentile(99) / 1000,
        errors.connect + errors.read + errors.write + errors.timeout, errors.status))
end
LUA
wrk --threads 2 --connections "$clients" --duration "${seconds}s" --timeout 30s --script "$work/tiles.lua" \
    "http://127.0.0.1:$port/" >"$work/wrk"
peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$server/status")
stop_server

value() { awk -v key="$1" '$1 == key { print $2 }' "$work/wrk"; }
requests=$(value requests)
lost=$(($(value socket_errors) + $(value not_200)))
echo "first screen (20 tiles at levels 2-3, nothing cached, fetched at once): ${first_screen} ms"
echo "load: $clients clients for ${seconds} s over random tiles at levels 0-16, cache $cache_mb MB"
awk -v r="$requests" -v s="$(value seconds)" 'BEGIN { printf "  tiles a second: %.0f (%d tiles)\n", r / s, r }'
echo "  latency: median $(value median_ms) ms, 99th percentile $(value p99_ms) ms"
echo "  lost requests: $lost"
echo "  server's peak memory: $((peak_kb / 1024)) MB"
echo "goal: no lost request: $([[ $lost -eq 0 ]] && echo met || echo missed)"
limit_mb=$((cache_mb + 64))
echo "goal: peak memory $((peak_kb / 1024)) MB within $limit_mb MB (the cache, $cache_mb MB, and 64):" \
    "$([[ $peak_kb -le $((limit_mb * 1024)) ]] && echo met || echo missed)"
echo "goal: first screen ${first_screen} ms under 1000 ms: $([[ $first_screen -lt 1000 ]] && echo met || echo missed)"
