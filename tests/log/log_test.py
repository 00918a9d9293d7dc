#!/usr/bin/env python3
"""ardentis --log checked with the real tools on simulated machines.

  formats MACHINE        CSV read with csv, JSON Lines with json, OpenMetrics with promtool
  same-refresh MACHINE   the values of one record against the screen of the same refresh
  node-exporter MACHINE  a real prometheus-node-exporter serving what --output writes
  signals MACHINE        SIGINT/SIGTERM/SIGHUP end it after a whole record, locks closed
  failures MACHINE       write errors and start-up failures end it with their reason
  unit MACHINE           the systemd unit make install writes: valid, and its command runs

Exit status 0 when every check holds, 1 with the failed checks on standard error, 77 when a
tool or privilege the test needs is missing (the test is skipped).
"""

import argparse
import csv
import io
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def finish():
    for failure in failures:
        print("FAILED: " + failure, file=sys.stderr)
    sys.exit(1 if failures else 0)


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIP)


class Paths:
    def __init__(self, source, build):
        self.simrun = os.path.join(source, "scripts", "simrun")
        self.program = os.path.join(build, "ardentis")
        self.env = dict(os.environ, ARDENTIS_BUILD_DIR=build, LC_ALL="C.UTF-8")

    def command(self, machine, *args):
        return [self.simrun, machine, "--", self.program, *args]

    def run(self, machine, *args, timeout=60):
        return subprocess.run(self.command(machine, *args), capture_output=True, text=True,
                              timeout=timeout, env=self.env)


# Readings are written exactly from thousandths; the display formats them as single-precision
# floats. These give the display's text for a logged value.
def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def thousandths(text):
    return int(round(float(text) * 1000))


def shown(text, decimals, scale=1000):
    # The display: static_cast<float>(value) / 1000.0f (voltages: / 1000000.0f), "%.Nf".
    value = int(round(float(text) * scale))
    return "%.*f" % (decimals, f32(f32(value) / scale))


def temperature_columns(header, package):
    return [name for name in header if name.startswith("pkg%d_" % package) and name.endswith("_temp_c")]


def limit_of(row, package):
    for name in ("pkg%d_tjmax_c" % package, "pkg%d_tcasemax_c" % package):
        if row.get(name):
            return float(row[name])
    return None


# The simulated sensors stay between room temperature and the hottest limit of any processor.
LOWEST, HIGHEST = 0.0, 125.0


def check_temperatures(row, where):
    packages = {int(m.group(1)) for m in (re.match(r"pkg(\d+)_", k) for k in row) if m}
    seen = 0
    for package in packages:
        for name in temperature_columns(row.keys(), package):
            value = row.get(name)
            if value in (None, ""):
                continue
            seen += 1
            check(LOWEST < float(value) < HIGHEST, "%s: %s = %s outside %g..%g" % (where, name, value, LOWEST, HIGHEST))
    check(seen > 0, "%s: no temperature at all" % where)


def run_formats(paths, machine):
    if shutil.which("promtool") is None:
        skip("promtool is not installed (scripts/install-deps metrics)")
    # CSV: a header with units in the names, then one line per interval, the time first.
    run = paths.run(machine, "--log", "csv", "--count", "3", "--interval", "0.3")
    check(run.returncode == 0, "csv: exit status %d: %s" % (run.returncode, run.stderr[-500:]))
    rows = list(csv.reader(io.StringIO(run.stdout)))
    check(len(rows) == 4, "csv: %d lines instead of a header and 3" % len(rows))
    header = rows[0] if rows else []
    check(header[:1] == ["time"], "csv: the first column is not the time")
    check(len(set(header)) == len(header), "csv: a column name twice")
    units = ("_c", "_w", "_mhz", "_x", "_v", "_pct")
    for name in header[1:]:
        check(name.endswith(units) or name.endswith(("_model", "_code_name", "_cpuid")),
              "csv: column %s names no unit" % name)
    times = []
    for number, row in enumerate(rows[1:], 1):
        check(len(row) == len(header), "csv: line %d has %d columns, the header %d" % (number, len(row), len(header)))
        record = dict(zip(header, row))
        check_temperatures(record, "csv line %d" % number)
        check(all(record.get(name) != "0" for name in header if name.endswith("_temp_c")),
              "csv line %d: a temperature of 0 (an absent reading must be left empty)" % number)
        times.append(record.get("time", ""))
    check(times == sorted(times) and len(set(times)) == len(times), "csv: times do not increase: %s" % times)

    # JSON Lines: one object per record, the keys of the CSV columns, absent readings left out.
    run = paths.run(machine, "--log", "json", "--count", "2", "--interval", "0.3")
    check(run.returncode == 0, "json: exit status %d: %s" % (run.returncode, run.stderr[-500:]))
    lines = run.stdout.splitlines()
    check(len(lines) == 2, "json: %d lines instead of 2" % len(lines))
    for number, line in enumerate(lines, 1):
        try:
            record = json.loads(line)
        except ValueError as error:
            check(False, "json line %d: %s" % (number, error))
            continue
        check(isinstance(record, dict), "json line %d is not an object" % number)
        check(set(record) <= set(header), "json line %d: keys that are no CSV column: %s" %
              (number, sorted(set(record) - set(header))[:5]))
        check(all(value is not None and value != "" for value in record.values()), "json line %d: an empty value" % number)
        check_temperatures({k: str(v) for k, v in record.items()}, "json line %d" % number)

    # OpenMetrics: one exposition that promtool accepts.
    run = paths.run(machine, "--log", "openmetrics", "--count", "1", "--interval", "0.3")
    check(run.returncode == 0, "openmetrics: exit status %d: %s" % (run.returncode, run.stderr[-500:]))
    check(run.stdout.endswith("# EOF\n"), "openmetrics: no '# EOF' at the end")
    lint = subprocess.run(["promtool", "check", "metrics"], input=run.stdout, capture_output=True, text=True, timeout=60)
    check(lint.returncode == 0 and not lint.stdout.strip() and not lint.stderr.strip(),
          "promtool check metrics: %d %s %s" % (lint.returncode, lint.stdout[-800:], lint.stderr[-800:]))
    for family in ("ardentis_package_info", "ardentis_thread_load_ratio"):
        check("\n# TYPE %s gauge\n" % family in run.stdout, "openmetrics: no %s family" % family)
    check(re.search(r"^ardentis_(core|package)_temperature_celsius\{package=\"0\"", run.stdout, re.M) is not None,
          "openmetrics: no temperature of package 0")


# The screen rows of a probe run: the information box, then one box per package.
def screen_boxes(rows):
    boxes = {}
    current = None
    for row in rows:
        title = re.match(r".Processor #(\d+): Temperature Readings", row)
        if title:
            current = boxes.setdefault(int(title.group(1)), [])
        elif current is not None and row.startswith(("m", "\u2514")):
            current = None
        elif current is not None:
            current.append(row)
    return boxes


def run_same_refresh(paths, machine, probe):
    with tempfile.TemporaryDirectory(prefix="ardentis-log-") as directory:
        run = subprocess.run([paths.simrun, machine, "--", probe, directory], capture_output=True, text=True,
                             timeout=120, env=paths.env)
        if not check(run.returncode == 0, "probe: exit status %d: %s" % (run.returncode, run.stderr[-500:])):
            return
        with open(os.path.join(directory, "screen.txt"), encoding="utf-8") as f:
            rows = f.read().splitlines()
        with open(os.path.join(directory, "log.csv"), newline="", encoding="utf-8") as f:
            table = list(csv.reader(f))
        with open(os.path.join(directory, "log.jsonl"), encoding="utf-8") as f:
            objects = [json.loads(line) for line in f]
    check(len(table) == 2 and len(table[0]) == len(table[1]), "csv: not a header and one line of its width")
    record = dict(zip(table[0], table[1]))
    check(len(objects) == 1, "json: %d objects instead of 1" % len(objects))
    # The JSON object holds exactly the present values of the CSV line.
    present = {k: v for k, v in record.items() if v != ""}
    check(set(objects[0]) == set(present), "json keys differ from the present csv columns: %s" %
          sorted(set(objects[0]) ^ set(present))[:6])
    for key, value in objects[0].items():
        if isinstance(value, str):
            check(value == present.get(key), "json %s = %r, csv %r" % (key, value, present.get(key)))
        else:
            check(key in present and float(present[key]) == value, "json %s = %r, csv %r" % (key, value, present.get(key)))

    def expect(name, text, decimals, scale=1000):
        value = record.get(name, "")
        if text in (None, "N/A"):
            check(value == "", "%s: the screen shows no value, the log %r" % (name, value))
            return
        if not check(value != "", "%s: the screen shows %s, the log nothing" % (name, text)):
            return
        check(shown(value, decimals, scale) == text, "%s: screen %s, log %s" % (name, text, value))

    # The information box shows package 0.
    info = "\n".join(rows[:8])
    clock = re.search(r"Frequency\s*:\s*(?:([\d.]+)MHz(?: \(([\d.]+) x ([\d.]+)\))?|N/A)", info)
    if check(clock is not None, "no clock in the information box"):
        expect("pkg0_clock_mhz", clock.group(1), 2)
        if clock.group(2):
            expect("bus_clock_mhz", clock.group(2), 2)
            expect("pkg0_multiplier_x", clock.group(3), 2)
    vid = re.search(r"VID\s*:\s*([\d.]+) v", info)
    expect("pkg0_voltage_v", vid.group(1) if vid else None, 4, 1000000)
    effective = re.search(r"Eff\. clock\s*:\s*([\d.]+)MHz", info)
    expect("pkg0_effective_clock_mhz", effective.group(1) if effective else None, 2)
    tdp = re.search(r"TDP\s*:\s*([\d.]+) Watts", info)
    if tdp:
        expect("pkg0_tdp_w", tdp.group(1), 1)

    boxes = screen_boxes(rows)
    packages = sorted({int(k[3:k.index("_")]) for k in record if re.match(r"pkg\d+_", k)})
    check(sorted(boxes) == packages, "boxes on the screen %s, packages in the log %s" % (sorted(boxes), packages))
    compared = 0
    for package, box in boxes.items():
        prefix = "pkg%d_" % package
        lines = []
        for row in box:
            label = row[1:12]
            cells = row[13:].split()
            if label.startswith("Power"):
                for plane, cell in zip(("package", "cores", "graphics", "uncore", "dram"), cells):
                    name = prefix + plane + "_power_w"
                    value = record.get(name, "")
                    if cell == "N/A":
                        check(value == "", "%s: the screen shows N/A, the log %r" % (name, value))
                    elif check(value != "", "%s: the screen shows %s, the log nothing" % (name, cell)):
                        watts = f32(f32(thousandths(value)) / 1000)
                        text = ("<" if 0.05 <= watts < 0.1 else "") + "%.1fW" % watts
                        check(text == cell, "%s: screen %s, log %s" % (name, cell, value))
                        compared += 1
            elif label.startswith(("Tj. Max", "TCase Max")):
                name = prefix + ("tjmax_c" if label.startswith("Tj") else "tcasemax_c")
                expect(name, cells[0].rstrip("C").rstrip("\u00b0"), 0)
            elif row[12:13] == ":" and re.match(r"-?[\d.]+|N/A", row[13:].strip()):
                lines.append(row)
        columns = temperature_columns(table[0], package)
        check(len(lines) == len(columns), "package %d: %d temperature lines on the screen, %d in the log %s" %
              (package, len(lines), len(columns), columns[:4]))
        for row, name in zip(lines, columns):
            current = re.match(r"\s*(-?\d+|N/A)", row[13:]).group(1)
            expect(name, current, 0)
            load = row[68:74].strip()
            if load:
                expect(name[:-len("_temp_c")] + "_load_pct", load.rstrip("%"), 0)
            compared += 1
    check(compared > 0, "nothing on the screen to compare")


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def scrape(port):
    with urllib.request.urlopen("http://127.0.0.1:%d/metrics" % port, timeout=5) as reply:
        return reply.read().decode()


def samples(text, family):
    found = {}
    for line in text.splitlines():
        match = re.match(r"%s(\{[^}]*\}) (\S+)$" % re.escape(family), line)
        if match:
            found[match.group(1)] = float(match.group(2))
    return found


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def run_node_exporter(paths, machine):
    exporter = shutil.which("prometheus-node-exporter")
    if exporter is None:
        skip("prometheus-node-exporter is not installed (scripts/install-deps metrics)")
    processors = int(subprocess.run([paths.simrun, machine, "--", "nproc"], capture_output=True, text=True,
                                    timeout=60, env=paths.env).stdout.strip() or 0)
    with tempfile.TemporaryDirectory(prefix="ardentis-textfile-") as directory:
        output = os.path.join(directory, "ardentis.prom")
        # Bounded by itself: the logger stops after its count, the exporter is ended below.
        logger = subprocess.Popen(paths.command(machine, "--log", "openmetrics", "--output", output,
                                                "--interval", "0.5", "--count", "60"),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=paths.env)
        port = free_port()
        server = subprocess.Popen([exporter, "--web.listen-address=127.0.0.1:%d" % port, "--collector.disable-defaults",
                                   "--collector.textfile", "--collector.textfile.directory=" + directory],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            first = second = ""
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and "ardentis_package_temperature_celsius" not in first:
                time.sleep(0.3)
                try:
                    first = scrape(port)
                except OSError:
                    first = ""
            check("ardentis_package_temperature_celsius" in first, "no ardentis metrics served within 30 s")
            time.sleep(3)
            second = scrape(port)
            # The file was complete at every scrape: the collector read it without an error.
            for text, which in ((first, "first"), (second, "second")):
                check(re.search(r"^node_textfile_scrape_error 0$", text, re.M) is not None,
                      "%s scrape: the textfile collector reported an error" % which)
            for family in ("ardentis_package_temperature_celsius", "ardentis_package_power_watts"):
                before, after = samples(first, family), samples(second, family)
                check(before and set(before) == set(after), "%s: series differ between scrapes" % family)
                check(any(before[k] != after[k] for k in before if k in after), "%s: no value moved in 3 s" % family)
                check(all('package="0"' in k and "sensor=" in k for k in after), "%s: labels %s" % (family, list(after)[:3]))
            threads = samples(second, "ardentis_thread_load_ratio")
            check(len(threads) == processors, "%d logical processors served, the machine has %d" % (len(threads), processors))
            cores = {re.search(r'core="(\d+)"', k).group(1) for k in threads}
            served = samples(second, "ardentis_core_temperature_celsius")
            check({re.search(r'core="(\d+)"', k).group(1) for k in served} == cores,
                  "core temperatures served for %d of %d cores" % (len(served), len(cores)))
            check(len(samples(second, "ardentis_core_load_ratio")) == len(cores), "a core without its load")
        finally:
            stop(server)
            stop(logger)


# The logger in a /dev/shm of its own (a private mount namespace), so the lock objects it leaves
# there are its doing alone; the shell lists them once it ended.
def private_shm_command(paths, machine, args, directory):
    script = ('mount -t tmpfs ardentis-shm /dev/shm || exit 97\n'
              '"$@" > "%s/out" 2> "%s/err"\n'
              'echo $? > "%s/status"\n'
              'ls -A /dev/shm > "%s/listing"\n') % ((directory,) * 4)
    return ["unshare", "-m", "sh", "-c", script, "sh"] + paths.command(machine, *args)


def descendant_named(pid, name):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    stat = f.read()
            except OSError:
                continue
            fields = stat[stat.rindex(")") + 2:].split()
            children.setdefault(int(fields[1]), []).append((int(entry), stat[stat.index("(") + 1:stat.rindex(")")]))
    todo = [pid]
    while todo:
        for child, comm in children.get(todo.pop(), []):
            if comm == name:
                return child
            todo.append(child)
    return None


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return ""


def run_signals(paths, machine):
    if os.geteuid() != 0 or shutil.which("unshare") is None:
        skip("needs root and unshare for a private /dev/shm")
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        name = signal.Signals(number).name
        with tempfile.TemporaryDirectory(prefix="ardentis-log-signal-") as directory:
            shell = subprocess.Popen(private_shm_command(paths, machine, ["--log", "csv", "--interval", "0.2"], directory),
                                     env=paths.env, start_new_session=True)
            try:
                deadline = time.monotonic() + 30
                while time.monotonic() < deadline and read(os.path.join(directory, "out")).count("\n") < 4:
                    time.sleep(0.1)
                logger = descendant_named(shell.pid, "ardentis")
                if not check(logger is not None, "%s: no running logger found" % name):
                    continue
                os.kill(logger, number)
                shell.wait(timeout=30)
            finally:
                if shell.poll() is None:
                    os.killpg(shell.pid, signal.SIGKILL)
                    shell.wait()
            status = read(os.path.join(directory, "status")).strip()
            check(status == str(128 + number), "%s: exit status %s, not %d" % (name, status, 128 + number))
            out = read(os.path.join(directory, "out"))
            check(out.endswith("\n"), "%s: the last line is cut short" % name)
            rows = list(csv.reader(io.StringIO(out)))
            check(len(rows) >= 4 and all(len(row) == len(rows[0]) for row in rows),
                  "%s: %d lines, not all of the header's width" % (name, len(rows)))
            check(read(os.path.join(directory, "listing")) == "", "%s: lock objects left open: %r" %
                  (name, read(os.path.join(directory, "listing"))))


def run_failures(paths, machine):
    cases = 0
    # A full disk: the reason and exit status 1, for an appended file and a replaced one.
    if os.path.exists("/dev/full"):
        for form in ("csv", "json"):
            run = paths.run(machine, "--log", form, "--count", "2", "--interval", "0.2", "--output", "/dev/full")
            check(run.returncode == 1, "%s to /dev/full: exit status %d" % (form, run.returncode))
            check("/dev/full: No space left on device" in run.stderr, "%s to /dev/full: %r" % (form, run.stderr[-300:]))
            cases += 1
    # A reader that goes away: "Broken pipe" and exit status 1, not a silent death by SIGPIPE.
    logger = subprocess.Popen(paths.command(machine, "--log", "csv", "--interval", "0.2"), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=paths.env)
    try:
        logger.stdout.readline()
        logger.stdout.close()
        status = logger.wait(timeout=30)
        error = logger.stderr.read().decode()
    finally:
        stop(logger)
    check(status == 1, "closed pipe: exit status %d" % status)
    check("standard output: Broken pipe" in error, "closed pipe: %r" % error[-300:])
    with tempfile.TemporaryDirectory(prefix="ardentis-log-failure-") as directory:
        missing = os.path.join(directory, "no-such-directory", "ardentis.prom")
        for form in ("csv", "openmetrics"):
            run = paths.run(machine, "--log", form, "--count", "1", "--output", missing)
            check(run.returncode == 1 and missing + ": No such file or directory" in run.stderr,
                  "%s into a missing directory: %d %r" % (form, run.returncode, run.stderr[-300:]))
        # The replaced file is whole after every interval, and nothing else is left beside it.
        target = os.path.join(directory, "ardentis.prom")
        run = paths.run(machine, "--log", "openmetrics", "--count", "3", "--interval", "0.2", "--output", target)
        check(run.returncode == 0 and read(target).endswith("# EOF\n") and read(target).count("# EOF") == 1,
              "openmetrics --output: %d, file ends %r" % (run.returncode, read(target)[-40:]))
        check(os.listdir(directory) == ["ardentis.prom"], "left in the directory: %s" % os.listdir(directory))
        # csv appends: a second run adds lines without a second header.
        table = os.path.join(directory, "readings.csv")
        for _ in range(2):
            paths.run(machine, "--log", "csv", "--count", "1", "--interval", "0.2", "--output", table)
        lines = read(table).splitlines()
        check(len(lines) == 3 and lines[0].startswith("time,") and not lines[2].startswith("time,"),
              "csv appended twice: %d lines" % len(lines))
    # Without the driver (no simulated machine): the reason after "Failed".
    run = subprocess.run([paths.program, "--log", "csv", "--count", "1"], capture_output=True, text=True, timeout=60,
                         env=paths.env)
    said = run.stderr.splitlines()
    check(run.returncode == 1 and run.stdout == "" and len(said) >= 2 and said[0].endswith("Failed") and
          said[1].startswith("ardentis: "), "without the driver: %d %r %r" % (run.returncode, run.stdout[:100], run.stderr[-300:]))
    check(cases > 0, "no full device to write to")


def run_unit(paths, machine, source):
    with tempfile.TemporaryDirectory(prefix="ardentis-unit-") as prefix:
        os.makedirs(os.path.join(prefix, "bin"))
        os.symlink(paths.program, os.path.join(prefix, "bin", "ardentis"))
        made = subprocess.run([os.path.join(source, "scripts", "install-ardentis"), "exporter-unit"], capture_output=True,
                              text=True, timeout=30, env=dict(paths.env, PREFIX=prefix))
        check(made.returncode == 0, "install-ardentis exporter-unit: %s" % made.stderr)
        unit = os.path.join(prefix, "ardentis-exporter.service")
        with open(unit, "w", encoding="utf-8") as f:
            f.write(made.stdout)
        if shutil.which("systemd-analyze"):
            verify = subprocess.run(["systemd-analyze", "verify", unit], capture_output=True, text=True, timeout=60)
            check(verify.returncode == 0, "systemd-analyze verify: %s" % verify.stderr[-500:])
        start = re.search(r"^ExecStart=(.*)$", made.stdout, re.M)
        if not check(start is not None, "the unit has no ExecStart"):
            return
        words = start.group(1).split()
        textfiles = "/var/lib/prometheus/node-exporter/"
        check(words[0] == os.path.join(prefix, "bin", "ardentis"), "ExecStart runs %s" % words[0])
        check(any(w.startswith(textfiles) and w.endswith(".prom") for w in words),
              "the unit does not write a .prom file into %s" % textfiles)
        # The same arguments, into a directory of the test, for one record.
        target = os.path.join(prefix, "ardentis.prom")
        args = [target if w.startswith(textfiles) else w for w in words[1:]] + ["--count", "1"]
        run = paths.run(machine, *args)
        check(run.returncode == 0 and read(target).endswith("# EOF\n"), "the unit's command: %d %r" %
              (run.returncode, run.stderr[-300:]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--probe")
    parser.add_argument("what", choices=["formats", "same-refresh", "node-exporter", "signals", "failures", "unit"])
    parser.add_argument("machine")
    options = parser.parse_args()
    paths = Paths(options.source, options.build)
    if options.what == "formats":
        run_formats(paths, options.machine)
    elif options.what == "same-refresh":
        run_same_refresh(paths, options.machine, options.probe)
    elif options.what == "node-exporter":
        run_node_exporter(paths, options.machine)
    elif options.what == "signals":
        run_signals(paths, options.machine)
    elif options.what == "failures":
        run_failures(paths, options.machine)
    else:
        run_unit(paths, options.machine, options.source)
    finish()


if __name__ == "__main__":
    main()
