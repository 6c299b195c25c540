#!/usr/bin/env bash
# The inventory endpoints measured with wrk, an independent load generator,
# each beside the no-op measured in the same rounds.
#
#   bench/wrk-ratios.sh BUILD [--backend sqlite|postgres] [--products N]
#                       [--connections N] [--seconds N] [--rounds N]
#                       [--answer-cache on|off] [--kept-texts on|off]
#
# Starts tavlopos-server-bench --serve (seeded shop, server in-process), then
# per scenario runs wrk on it for a second unmeasured (a warm-up) and then,
# --rounds times, wrk on the no-op and wrk on the scenario, --seconds each,
# and prints throughput and the p50/p99 latency of both and their ratios. PostgreSQL needs TAVLOPOS_BENCH_PG_URL as for the
# benchmark itself. Needs wrk (Debian package wrk).
set -euo pipefail

build=${1:?usage: bench/wrk-ratios.sh BUILD [options]}
shift
backend=sqlite products=100000 connections=16 seconds=3 rounds=3 answers=on texts=on
while [ $# -gt 0 ]; do
    case "$1" in
    --backend) backend=$2 ;;
    --products) products=$2 ;;
    --connections) connections=$2 ;;
    --seconds) seconds=$2 ;;
    --rounds) rounds=$2 ;;
    --answer-cache) answers=$2 ;;
    --kept-texts) texts=$2 ;;
    *)
        echo "unknown option $1" >&2
        exit 2
        ;;
    esac
    shift 2
done
command -v wrk > /dev/null || {
    echo "wrk is not installed (apt-get install wrk)" >&2
    exit 2
}

scenarios=(
    "signed-in user (/me)|/api/v1/me"
    "first page (page 1, limit 20)|/api/v1/inventory/me?page=1&limit=20"
    "keyword search, common word|/api/v1/inventory/me?keyword=Butter"
    "keyword search, rare word|/api/v1/inventory/me?keyword=kesar"
    "keyword, 2 characters, common|/api/v1/inventory/me?keyword=ch"
    "barcode look-up|/api/v1/inventory/barcode/8900000001234"
)
noop=/api/v1/version/latest/tavloPos
serve=$(((${#scenarios[@]} + 1) * (rounds * (2 * seconds + 2) + 3) + 30))

log=$(mktemp)
"$build/bin/tavlopos-server-bench" --backend "$backend" --products "$products" \
    --connections "$connections" --serve "$serve" --answer-cache "$answers" \
    --kept-texts "$texts" > "$log" 2>&1 &
server=$!
trap 'kill $server 2> /dev/null || true; wait $server 2> /dev/null || true; rm -f "$log"' EXIT
until grep -q '^serving' "$log"; do
    kill -0 $server 2> /dev/null || {
        cat "$log" >&2
        exit 1
    }
    sleep 1
done
line=$(grep '^serving' "$log")
base=$(sed 's/^serving \([^ ]*\) .*/\1/' <<< "$line")
cookie=$(sed 's/.*Cookie: //' <<< "$line")
id=$(curl -s -H "Cookie: $cookie" "$base/api/v1/inventory/me?page=1&limit=1" |
    sed 's/.*"_id":"\([0-9a-f]*\)".*/\1/')
scenarios+=("one product by id|/api/v1/inventory/$id")

threads=$((connections < 2 ? 1 : 2))
# Prints "requests/s p50-ms p99-ms" of one wrk run on a path.
measure() {
    wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency -H "Cookie: $cookie" "$base$1" |
        awk '
            function ms(v) {
                if (v ~ /us$/) return v / 1000
                if (v ~ /ms$/) return v + 0
                if (v ~ /s$/) return v * 1000
                return v
            }
            $1 == "50%" { p50 = ms($2) }
            $1 == "99%" { p99 = ms($2) }
            $1 == "Requests/sec:" { rate = $2 }
            / Non-2xx or 3xx responses:/ { errors = $NF }
            END { printf "%s %s %s %s\n", rate, p50, p99, errors + 0 }'
}

echo "wrk, backend $backend, $products products, $connections connections, $rounds rounds of ${seconds} s"
printf '| %-32s | %9s | %8s | %8s | %11s | %9s | %9s | %7s | %6s | %6s |\n' scenario req/s "p50 ms" \
    "p99 ms" "no-op req/s" "no-op p50" "no-op p99" "req/s %" "p50 ×" "p99 ×"
echo "|----------------------------------|-----------|----------|----------|-------------|-----------|-----------|---------|--------|--------|"
for entry in "${scenarios[@]}"; do
    name=${entry%%|*}
    path=${entry#*|}
    # A second of the scenario first, unmeasured: a shop's first search
    # reads its keyword index in full, which the rounds are not about.
    wrk -t"$threads" -c"$connections" -d1s -H "Cookie: $cookie" "$base$path" > /dev/null
    results=()
    for ((r = 0; r < rounds; r++)); do
        results+=("noop $(measure "$noop")" "it $(measure "$path")")
    done
    # Throughput summed over the rounds; latencies as the median round's.
    printf '%s\n' "${results[@]}" | awk -v name="$name" '
        function median(a, n,   i, j, t) {
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
            return a[int((n + 1) / 2)]
        }
        $1 == "noop" { n++; nr += $2; n50[n] = $3; n99[n] = $4; errs += $5 }
        $1 == "it"   { m++; r += $2; s50[m] = $3; s99[m] = $4; errs += $5 }
        END {
            a = median(s50, m); b = median(s99, m); c = median(n50, n); d = median(n99, n)
            printf "| %-32s | %9.0f | %8.3f | %8.3f | %11.0f | %9.3f | %9.3f | %6.0f%% | %5.1f× | %5.1f× |%s\n",
                name, r / m, a, b, nr / n, c, d, 100 * r / nr, a / c, b / d,
                errs ? " (" errs " answers not 2xx)" : ""
        }'
done
