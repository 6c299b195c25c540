# Run by check_packages.py (check "system") as root inside a throw-away copy of
# this machine, with the packages in /tmp/debs: installs them with dpkg as an
# administrator would, and checks what the maintainer scripts made.
set -eu
export DEBIAN_FRONTEND=noninteractive
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

step() { printf '== %s\n' "$*"; }
fail() { printf 'FAILED: %s\n' "$*"; exit 1; }
expect_stat() { # FILE "OWNER:GROUP MODE"
    got=$(stat -c '%U:%G %a' "$1")
    [ "$got" = "$2" ] || fail "$1 is $got, expected $2"
}

conf=/etc/tavlopos-server.conf
data=/var/lib/tavlopos-server
admin="runuser -u tavlopos-server -- tavlopos-server"

# Only this throw-away copy is changed: skip man-db's index, the slowest trigger.
rm -f /var/lib/man-db/auto-update

step "dpkg --install (first installation)"
dpkg --install /tmp/debs/tavlopos_*.deb /tmp/debs/tavlopos-server_*.deb
command -v tavlopos >/dev/null || fail "tavlopos is not on the PATH"
getent passwd tavlopos-server | grep -q ':/usr/sbin/nologin$' ||
    fail "no system user without a login shell: $(getent passwd tavlopos-server)"
expect_stat $conf "root:tavlopos-server 640"
expect_stat $data "tavlopos-server:tavlopos-server 700"
[ -L /etc/systemd/system/multi-user.target.wants/tavlopos-server.service ] ||
    fail "the service is not enabled"

step "the administrator adds a shop and sets its password, as the service user"
printf 'first password\n' | $admin add-shop --config $conf --email owner@shop.example
printf 'second password\n' | $admin set-password --config $conf --email owner@shop.example
expect_stat $data/tavlopos.sqlite3 "tavlopos-server:tavlopos-server 600"

step "root is sent to the service user rather than writing into its data"
if out=$(printf 'root password\n' | tavlopos-server add-shop --config $conf \
    --email root@shop.example 2>&1); then
    fail "root wrote into $data"
fi
echo "$out" | grep -q 'sudo -u tavlopos-server' || fail "no hint: $out"

step "the service's command line, on a free port"
log=$(mktemp)
setpriv --reuid=tavlopos-server --regid=tavlopos-server --init-groups \
    $(sed -n 's/^ExecStart=//p' /lib/systemd/system/tavlopos-server.service) --port 0 >"$log" 2>&1 &
server=$!
for _ in $(seq 1 200); do
    grep -q '^listening on' "$log" && break
    kill -0 $server 2>/dev/null || fail "serve ended: $(cat "$log")"
    sleep 0.1
done
port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log")
[ -n "$port" ] || fail "serve said: $(cat "$log")"
/usr/bin/python3 - "$port" <<'EOF'
import json, sys, urllib.request
request = urllib.request.Request(
    f"http://127.0.0.1:{sys.argv[1]}/api/v1/login", method="POST",
    data=json.dumps({"email": "owner@shop.example", "password": "second password"}).encode(),
    headers={"Content-Type": "application/json"})
with urllib.request.urlopen(request, timeout=30) as answer:
    assert json.loads(answer.read())["user"]["email"] == "owner@shop.example"
print("signed in")
EOF
kill -TERM $server
wait $server || fail "serve did not stop cleanly"

step "the backup example's command makes a copy; restoring it as the guide says brings it back"
backups=/var/lib/tavlopos-server-backups
install -d -o tavlopos-server -g tavlopos-server -m 0700 $backups
# The unit's command and umask, unescaped as systemd does ($$ and %% stand for $ and %).
unit=/usr/share/doc/tavlopos-server/examples/tavlopos-server-backup.service
backup=$(sed -n 's/^ExecStart=//p' $unit | sed 's/\$\$/$/g; s/%%/%/g')
setpriv --reuid=tavlopos-server --regid=tavlopos-server --init-groups \
    /bin/sh -c "umask $(sed -n 's/^UMask=//p' $unit); $backup"
copy=$(ls $backups/tavlopos-*.sqlite3)
expect_stat "$copy" "tavlopos-server:tavlopos-server 600"
printf 'later password\n' | $admin add-shop --config $conf --email later@shop.example
rm -f $data/tavlopos.sqlite3-wal $data/tavlopos.sqlite3-shm
install -o tavlopos-server -g tavlopos-server -m 600 "$copy" $data/tavlopos.sqlite3
if printf 'later password\n' | $admin set-password --config $conf --email later@shop.example \
    >/dev/null 2>&1; then
    fail "the shop added after the copy is still there"
fi
printf 'third password\n' | $admin set-password --config $conf --email owner@shop.example

step "a reinstallation keeps the settings file's group and the data"
dpkg --install /tmp/debs/tavlopos-server_*.deb
expect_stat $conf "root:tavlopos-server 640"
expect_stat $data/tavlopos.sqlite3 "tavlopos-server:tavlopos-server 600"

step "purge removes the programs and settings, and keeps the shop's data"
dpkg --purge tavlopos tavlopos-server
[ ! -e /usr/bin/tavlopos ] && [ ! -e /usr/bin/tavlopos-server ] || fail "programs left"
[ ! -e $conf ] || fail "$conf left after purge"
! dpkg-statoverride --list $conf >/dev/null || fail "the statoverride is left"
[ -f $data/tavlopos.sqlite3 ] || fail "purge removed the shop's data"
step "passed"
