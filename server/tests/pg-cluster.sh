#!/bin/sh
# A throw-away PostgreSQL cluster for the server tests and the benchmark.
#
#   URL=$(server/tests/pg-cluster.sh start)   # prints the connection URL
#   export TAVLOPOS_TEST_PG_URL="$URL"
#   ...
#   server/tests/pg-cluster.sh stop           # stops it and removes its files
#   server/tests/pg-cluster.sh socket-url     # the same cluster over its Unix-domain socket
#
# The cluster lives in a new temporary directory and listens on 127.0.0.1 on
# a free port (20000-59999), with a random password. As root it runs as the
# unprivileged user "nobody" (PostgreSQL refuses to run as root).
# "stop" without an argument stops the cluster whose URL is in
# TAVLOPOS_TEST_PG_URL, else the last one started (remembered in
# $TAVLOPOS_PG_STATE, default ${TMPDIR:-/tmp}/tavlopos-pg-cluster.$(id -u));
# "stop DIR" stops a given one. Set PG_BIN to use other PostgreSQL programs.
set -eu

PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}
STATE=${TAVLOPOS_PG_STATE:-${TMPDIR:-/tmp}/tavlopos-pg-cluster.$(id -u)}

as_owner() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u nobody -- "$@"
    else
        "$@"
    fi
}

# A random port from 20000-59999; when it is taken, the start fails and the
# next try takes another.
random_port() {
    echo $((20000 + $(od -An -tu2 -N2 /dev/urandom | tr -d ' ') % 40000))
}

start() {
    [ -x "$PG_BIN/initdb" ] || { echo "pg-cluster: $PG_BIN/initdb not found (install postgresql)" >&2; exit 1; }
    dir=$(mktemp -d "${TMPDIR:-/tmp}/tavlopos-pg.XXXXXX")
    chmod 700 "$dir"
    password=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
    printf '%s\n' "$password" > "$dir/pwfile"
    if [ "$(id -u)" = 0 ]; then
        chown -R nobody "$dir"
    fi
    as_owner "$PG_BIN/initdb" -D "$dir/data" -U tavlopos --pwfile="$dir/pwfile" \
        --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; rm -rf "$dir"; exit 1; }
    rm -f "$dir/pwfile"
    tries=0
    while :; do
        port=$(random_port)
        if as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
            -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c synchronous_commit=off -c max_connections=200" \
            start >/dev/null 2>&1; then
            break
        fi
        tries=$((tries + 1))
        if [ $tries -ge 8 ]; then
            cat "$dir/server.log" >&2 || true
            rm -rf "$dir"
            exit 1
        fi
    done
    printf '%s\n' "$dir" > "$STATE"
    url="postgresql://tavlopos:$password@127.0.0.1:$port/postgres"
    printf '%s\n' "$url" > "$dir/url"
    echo "$url"
}

stop() {
    dir=${1:-}
    # The cluster whose URL is in TAVLOPOS_TEST_PG_URL, so that two test runs
    # at once each stop their own.
    if [ -z "$dir" ] && [ -n "${TAVLOPOS_TEST_PG_URL:-}" ]; then
        for candidate in "${TMPDIR:-/tmp}"/tavlopos-pg.*; do
            if [ -f "$candidate/url" ] && [ "$(cat "$candidate/url")" = "$TAVLOPOS_TEST_PG_URL" ]; then
                dir=$candidate
                if [ -f "$STATE" ] && [ "$(cat "$STATE")" = "$dir" ]; then
                    rm -f "$STATE"
                fi
                break
            fi
        done
    fi
    if [ -z "$dir" ]; then
        [ -f "$STATE" ] || { echo "pg-cluster: no running cluster recorded in $STATE" >&2; exit 0; }
        dir=$(cat "$STATE")
        rm -f "$STATE"
    fi
    case "$dir" in
        */tavlopos-pg.*) ;;
        *) echo "pg-cluster: refusing to remove $dir" >&2; exit 1 ;;
    esac
    if [ -d "$dir/data" ]; then
        as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
}

# The running cluster's URL with the host replaced by its Unix-domain socket
# directory (libpq: an empty host and host=DIR): the form for a server on the
# same machine as its database.
socket_url() {
    [ -f "$STATE" ] || { echo "pg-cluster: no running cluster recorded in $STATE" >&2; exit 1; }
    dir=$(cat "$STATE")
    url=$(cat "$dir/url")
    port=${url##*:}
    port=${port%%/*}
    credentials=${url#postgresql://}
    credentials=${credentials%%@*}
    echo "postgresql://$credentials@/postgres?host=$dir&port=$port"
}

case "${1:-}" in
    start) start ;;
    socket-url) socket_url ;;
    stop) shift; stop "${1:-}" ;;
    *) echo "usage: $0 start | stop [DIR] | socket-url" >&2; exit 2 ;;
esac
