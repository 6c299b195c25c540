#!/usr/bin/python3
"""Checks of the Debian packages tavlopos and tavlopos-server.

    check_packages.py CHECK --build-dir BUILD --source-dir SOURCE --out DIR --version X.Y.Z

build     makes both packages with cpack from BUILD into DIR/debs and unpacks
          them into DIR/root (the other checks read them from there)
contents  the files, modes, owners, control fields and maintainer scripts
lintian   lintian reports no error
units     systemd-analyze, desktop-file-validate and appstreamcli accept the
          service, the backup example, the desktop entry and the metainfo
install   the unpacked programs run: the server with the installed settings
          file serves an administrator's shop on a free loopback port, the
          application passes its self-test and reads the user's config file
system    dpkg installs both packages into a throw-away copy of this machine
          (an overlay of / in a private mount namespace; skipped where that
          is not allowed): the maintainer scripts create the user, the modes
          hold, the server runs as that user, the backup example's copy
          restores as the guide says, a purge keeps the shop's data

Exit code 0: passed, 1: failed, 77: skipped.
"""

import argparse
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request

APP = "tavlopos"
SERVER = "tavlopos-server"
APP_ID = "com.tavlopos.TavloPOS"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]
SKIP = 77


class Failure(Exception):
    pass


def run(args, **kwargs):
    """Runs a command; its output is returned, a failure raises with the output."""
    kwargs.setdefault("stdout", subprocess.PIPE)
    kwargs.setdefault("stderr", subprocess.STDOUT)
    result = subprocess.run(args, text=True, **kwargs)
    if result.returncode != 0:
        raise Failure(f"{' '.join(args)} exited with {result.returncode}:\n{result.stdout}")
    return result.stdout


def check(condition, message):
    if not condition:
        raise Failure(message)


def debs(opts):
    arch = run(["dpkg", "--print-architecture"]).strip()
    version = f"{opts.version}-1"
    return {name: os.path.join(opts.out, "debs", f"{name}_{version}_{arch}.deb")
            for name in (APP, SERVER)}


# --- build -------------------------------------------------------------------

def check_build(opts):
    shutil.rmtree(opts.out, ignore_errors=True)
    os.makedirs(opts.out)
    run(["cpack", "-G", "DEB", "--config", os.path.join(opts.build_dir, "CPackConfig.cmake"),
         "-B", os.path.join(opts.out, "debs")], cwd=opts.build_dir)
    made = sorted(os.path.basename(p) for p in glob.glob(os.path.join(opts.out, "debs", "*.deb")))
    wanted = sorted(os.path.basename(p) for p in debs(opts).values())
    check(made == wanted, f"cpack made {made}, expected {wanted}")
    root = os.path.join(opts.out, "root")
    for deb in debs(opts).values():
        run(["dpkg-deb", "--extract", deb, root])
        control = os.path.join(opts.out, "control", os.path.basename(deb))
        os.makedirs(os.path.dirname(control), exist_ok=True)
        run(["dpkg-deb", "--control", deb, control])


# --- contents ------------------------------------------------------------------

def expected_files():
    app = {
        "./usr/bin/tavlopos": "-rwxr-xr-x",
        "./usr/share/man/man1/tavlopos.1.gz": "-rw-r--r--",
        f"./usr/share/applications/{APP_ID}.desktop": "-rw-r--r--",
        f"./usr/share/metainfo/{APP_ID}.metainfo.xml": "-rw-r--r--",
        f"./usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg": "-rw-r--r--",
        "./usr/share/doc/tavlopos/copyright": "-rw-r--r--",
        "./usr/share/doc/tavlopos/changelog.Debian.gz": "-rw-r--r--",
    }
    for size in ICON_SIZES:
        app[f"./usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png"] = "-rw-r--r--"
    server = {
        "./usr/bin/tavlopos-server": "-rwxr-xr-x",
        "./usr/share/man/man1/tavlopos-server.1.gz": "-rw-r--r--",
        "./lib/systemd/system/tavlopos-server.service": "-rw-r--r--",
        "./etc/tavlopos-server.conf": "-rw-r-----",
        "./usr/share/doc/tavlopos-server/copyright": "-rw-r--r--",
        "./usr/share/doc/tavlopos-server/changelog.Debian.gz": "-rw-r--r--",
        "./usr/share/doc/tavlopos-server/README.md": "-rw-r--r--",
        "./usr/share/lintian/overrides/tavlopos-server": "-rw-r--r--",
        "./usr/share/doc/tavlopos-server/examples/tavlopos-server-backup.service": "-rw-r--r--",
        "./usr/share/doc/tavlopos-server/examples/tavlopos-server-backup.timer": "-rw-r--r--",
    }
    return {APP: app, SERVER: server}


def qml_module_packages(source_dir):
    """The Debian package of every Qt QML module the views import directly."""
    qml_dir = "/usr/lib/" + run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"]).strip() + "/qt6/qml"
    modules = set()
    for path in glob.glob(os.path.join(source_dir, "qml", "**", "*.qml"), recursive=True):
        with open(path, encoding="utf-8") as f:
            for line in f:
                m = re.match(r"\s*import\s+(Qt[\w.]*)", line)
                if m:
                    modules.add(m.group(1))
    packages = {}
    for module in sorted(modules):
        qmldir = os.path.join(qml_dir, *module.split("."), "qmldir")
        owner = run(["dpkg-query", "--search", qmldir]).split(":")[0]
        packages[module] = owner
    return packages


def check_contents(opts):
    for name, files in expected_files().items():
        deb = debs(opts)[name]
        listing = run(["dpkg-deb", "--contents", deb]).splitlines()
        seen = {}
        for line in listing:
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            check(owner == "root/root", f"{name}: {path} belongs to {owner}")
            if mode.startswith("d"):
                check(mode == "drwxr-xr-x", f"{name}: directory {path} has mode {mode}")
            else:
                seen[path] = mode
        check(seen == files, f"{name}: files and modes differ:\n"
              f"  unexpected: {sorted(set(seen.items()) - set(files.items()))}\n"
              f"  missing:    {sorted(set(files.items()) - set(seen.items()))}")

        fields = {key: run(["dpkg-deb", "--field", deb, key]).strip()
                  for key in ("Package", "Version", "Depends", "Maintainer", "Description")}
        check(fields["Package"] == name, f"{name}: Package is {fields['Package']}")
        check(fields["Version"] == f"{opts.version}-1", f"{name}: Version is {fields['Version']}")
        check(fields["Maintainer"], f"{name}: no Maintainer")
        depends = {d.strip().split(" ")[0] for d in re.split(r"[,|]", fields["Depends"])}
        if name == APP:
            wanted = {"libqt6qml6", "libqt6network6", "libsecret-1-0", "libqt6svg6"}
            wanted |= set(qml_module_packages(opts.source_dir).values())
        else:
            wanted = {"adduser", "libsqlite3-0", "libpq5", "libsodium23"}
        check(wanted <= depends, f"{name}: Depends lacks {sorted(wanted - depends)}: "
              f"{fields['Depends']}")
        check("qml6-module" not in fields["Depends"] or name == APP, "the server needs no QML")

        # Stripped programs: no debugging sections left.
        binary = os.path.join(opts.out, "root", "usr", "bin", name)
        sections = run(["readelf", "--section-headers", "--wide", binary])
        check(".debug_info" not in sections, f"{binary} is not stripped")

    control = os.path.join(opts.out, "control", os.path.basename(debs(opts)[SERVER]))
    with open(os.path.join(control, "conffiles")) as f:
        check(f.read().split() == ["/etc/tavlopos-server.conf"], "conffiles")
    for script in ("postinst", "prerm", "postrm"):
        path = os.path.join(control, script)
        check(os.stat(path).st_mode & 0o777 == 0o755, f"{script} is not mode 755")
        run(["sh", "-n", path])
    check(not os.path.exists(os.path.join(
        opts.out, "control", os.path.basename(debs(opts)[APP]), "postinst")),
        "the application needs no maintainer script")


# --- lintian -------------------------------------------------------------------

def check_lintian(opts):
    # Exit code non-zero on an error tag; warnings are shown for reading.
    result = subprocess.run(["lintian", "--fail-on", "error", "--display-info", "--allow-root",
                             *debs(opts).values()],
                            text=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    print(result.stdout)
    errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
    check(result.returncode == 0 and not errors, "lintian reports errors:\n" + "\n".join(errors))


# --- units ---------------------------------------------------------------------

def check_units(opts):
    root = os.path.join(opts.out, "root")
    desktop = os.path.join(root, "usr/share/applications", f"{APP_ID}.desktop")
    metainfo = os.path.join(root, "usr/share/metainfo", f"{APP_ID}.metainfo.xml")
    print(run(["desktop-file-validate", desktop]))
    print(run(["appstreamcli", "validate", "--no-net", "--explain", metainfo]))

    # The entry starts the installed program and names the installed icon; the
    # metainfo launches the entry and carries this version.
    with open(desktop) as f:
        entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    check(os.access(os.path.join(root, "usr/bin", entry["Exec"].split()[0]), os.X_OK),
          f"Exec={entry['Exec']} is not an installed program")
    check(entry["Icon"] == APP_ID, f"Icon={entry['Icon']}")
    with open(metainfo) as f:
        text = f.read()
    check(f'<launchable type="desktop-id">{APP_ID}.desktop</launchable>' in text, "launchable")
    check(re.search(rf'<release version="{re.escape(opts.version)}" date="\d{{4}}-\d\d-\d\d"/>',
                    text), "the metainfo's release is not this version")

    # The service, and the backup example as the guide installs it, as systemd
    # reads them (the service pointed at the unpacked program: systemd checks
    # that it exists). A clean unit gives no output at all.
    service = os.path.join(root, "lib/systemd/system/tavlopos-server.service")
    with tempfile.TemporaryDirectory() as tmp:
        with open(service) as f:
            text = f.read().replace("/usr/bin/tavlopos-server",
                                    os.path.join(root, "usr/bin/tavlopos-server"))
        with open(os.path.join(tmp, "tavlopos-server.service"), "w") as f:
            f.write(text)
        for file in glob.glob(os.path.join(root, "usr/share/doc/tavlopos-server/examples/*")):
            shutil.copy(file, tmp)
        units = sorted(glob.glob(os.path.join(tmp, "*")))
        env = dict(os.environ, SYSTEMD_LOG_LEVEL="notice")
        result = subprocess.run(["systemd-analyze", "verify", "--man=no", *units], env=env,
                                text=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        check(result.returncode == 0 and not result.stdout.strip(),
              f"systemd-analyze verify: {result.stdout}")
        # The hardening: systemd's own measure of what the service may do.
        print(run(["systemd-analyze", "security", "--offline=yes", "--threshold=20",
                   os.path.join(tmp, "tavlopos-server.service")]).splitlines()[-1])
    with open(service) as f:
        lines = f.read().splitlines()
    for option in ("User=tavlopos-server", "NoNewPrivileges=yes", "PrivateTmp=yes",
                   "ProtectSystem=strict", "StateDirectory=tavlopos-server",
                   "StateDirectoryMode=0700",
                   "ExecStart=/usr/bin/tavlopos-server serve --config /etc/tavlopos-server.conf"):
        check(option in lines, f"the service lacks {option}")


# --- install -------------------------------------------------------------------

class Server:
    """A running `serve` of the given program (a command line), stopped with SIGTERM."""

    def __init__(self, command, args):
        self.process = subprocess.Popen([*command, "serve", *args], text=True,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = self.process.stdout.readline().strip()
        m = re.fullmatch(r"listening on 127\.0\.0\.1:(\d+)", line)
        if not m:
            self.process.kill()
            raise Failure(f"serve said {line!r}: {self.process.stderr.read()}")
        self.origin = f"http://127.0.0.1:{m.group(1)}"

    def request(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.origin + "/api/v1" + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=30) as answer:
                return answer.status, json.loads(answer.read())
        except urllib.error.HTTPError as e:
            return e.code, json.loads(e.read() or b"{}")

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        return self.process.wait(timeout=30)


def exercise_server(command, settings):
    """add-shop and set-password as the administrator runs them, then serve on a
    free loopback port: the shop signs in with its new password only."""
    email = "owner@shop.example"
    run([*command, "add-shop", *settings, "--email", email, "--business-name", "Sharma Stores"],
        input="first password\n")
    run([*command, "set-password", *settings, "--email", email], input="second password\n")
    server = Server(command, [*settings, "--port", "0"])
    try:
        status, answer = server.request("GET", "/version/latest/tavloPos")
        check(status == 200 and answer["data"]["version"], f"version: {status} {answer}")
        status, _ = server.request("POST", "/login", {"email": email, "password": "first password"})
        check(status == 401, f"the replaced password signs in: {status}")
        status, answer = server.request("POST", "/login",
                                        {"email": email, "password": "second password"})
        check(status == 200 and answer["user"]["businessName"] == "Sharma Stores",
              f"login: {status} {answer}")
    finally:
        code = server.stop()
    check(code == 0, f"serve ended with {code}")


def check_install(opts):
    root = os.path.join(opts.out, "root")
    program = os.path.join(root, "usr/bin/tavlopos-server")
    with tempfile.TemporaryDirectory() as tmp:
        # The installed settings file as it is, but for the data directory.
        data = os.path.join(tmp, "data")
        exercise_server([program], ["--config", os.path.join(root, "etc/tavlopos-server.conf"),
                                    "--data-dir", data])
        check(os.stat(data).st_mode & 0o777 == 0o700, "the data directory is not owner-only")
        check(os.stat(os.path.join(data, "tavlopos.sqlite3")).st_mode & 0o777 == 0o600,
              "the database file is not owner-only")

    # The stripped application with the system's QML modules.
    app = os.path.join(root, "usr/bin/tavlopos")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_QUICK_CONTROLS_STYLE="Basic",
               LC_ALL="C.UTF-8")
    run([app, "--self-test", "--backend-origin", "http://127.0.0.1:9"], env=env, timeout=120)

    # It reads the user's config file: an origin there that it must refuse stops it.
    with tempfile.TemporaryDirectory() as home:
        os.makedirs(os.path.join(home, ".config/TavloPOS"))
        with open(os.path.join(home, ".config/TavloPOS/tavlopos.conf"), "w") as f:
            f.write("backendOrigin=http://pos.example.com\n")
        env = {k: v for k, v in env.items() if not k.startswith(("XDG_CONFIG", "TAVLOPOS_"))}
        env["HOME"] = home
        result = subprocess.run([app], env=env, text=True, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=60)
        check(result.returncode == 2 and "http://pos.example.com" in result.stdout,
              f"the user's config file was not read ({result.returncode}): {result.stdout}")


# --- system --------------------------------------------------------------------

# Run in a private mount namespace: / seen through an overlay whose changes
# land in a temporary directory, then the checks chrooted into it.
INSIDE = r"""
set -e
root="$1/merged"
mount -t overlay overlay -o lowerdir=/,upperdir="$1/upper",workdir="$1/work" "$root"
for dir in proc sys dev; do mount --rbind "/$dir" "$root/$dir"; done
mount -t tmpfs tmpfs "$root/run"
mount -t tmpfs tmpfs "$root/tmp"
mkdir "$root/tmp/debs"
cp "$2" "$3" "$root/tmp/debs/"
exec chroot "$root" /bin/sh -s
"""


def check_system(opts):
    if os.geteuid() != 0 or not shutil.which("unshare"):
        print("skipped: needs root and unshare")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="tavlopos-system.", dir="/var/tmp") as tmp:
        for d in ("upper", "work", "merged"):
            os.makedirs(os.path.join(tmp, d))
        probe = subprocess.run(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c",
             'mount -t overlay overlay -o lowerdir=/,upperdir="$0/upper",workdir="$0/work" '
             '"$0/merged"', tmp], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if probe.returncode != 0:
            print(f"skipped: no overlay mount here: {probe.stdout}")
            return SKIP
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "system_check.sh")
        with open(script) as commands:
            result = subprocess.run(
                ["unshare", "--mount", "--propagation", "private", "sh", "-c", INSIDE, "inside",
                 tmp, debs(opts)[APP], debs(opts)[SERVER]],
                stdin=commands, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                timeout=240)
        print(result.stdout)
        check(result.returncode == 0, f"the installation on a copy of this machine failed "
                                      f"({result.returncode})")


CHECKS = {"build": check_build, "contents": check_contents, "lintian": check_lintian,
          "units": check_units, "install": check_install, "system": check_system}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=CHECKS)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--version", required=True)
    opts = parser.parse_args()
    for name in ("build_dir", "source_dir", "out"):
        setattr(opts, name, os.path.abspath(getattr(opts, name)))
    for tool in ("cpack", "dpkg-deb", "lintian", "desktop-file-validate", "appstreamcli",
                 "systemd-analyze", "readelf"):
        if not shutil.which(tool):
            print(f"{tool} is missing: run scripts/install-deps.sh", file=sys.stderr)
            return 1
    try:
        return CHECKS[opts.check](opts) or 0
    except (Failure, subprocess.TimeoutExpired) as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
