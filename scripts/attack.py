#!/usr/bin/env python3
"""Attacks vesselhost with crafted inputs and reports crashes, hangs and lost data.

    python3 scripts/attack.py build/default [--jobs 4]

Categories: numeric mutations of every host line of the demo scenarios, scenario structure,
scripts, options, output paths, signals, and round trips of the demo missions. A run counts
as a crash when it dies of a signal it was not sent (or a sanitizer report), as a hang when it
outlives its time limit, and as data lost when it exits 0 but an output does not load again,
when a failed run leaves an output or a temporary file behind, or when an input changed."""
import argparse, concurrent.futures, os, re, shutil, signal, stat, subprocess, sys, tempfile
import time

LIMIT = 30  # seconds a run may take
NUMBERS = ["0", "-0", "1e308", "-1e308", "1e-320", "4294967296", "2147483648", "-1", "nan",
           "inf", "1e16", "1e15", "3e8", "1e100", "0x10", "1e", "", "99999999999999999999"]
HOST_KEYS = ("STATUS", "RPOS", "RVEL", "AROT", "VROT", "POS", "HEADING", "PRPLEVEL", "THLEVEL",
             "Date MJD")


class Attack:
    def __init__(self, build, jobs):
        self.host = os.path.abspath(os.path.join(build, "vesselhost"))
        self.demo = os.path.abspath(os.path.join(build, "Scenarios", "Demo"))
        self.jobs = jobs
        self.base = tempfile.mkdtemp(prefix="vk_attack_")
        self.results = {}  # category -> [runs, crashes, hangs, lost, examples]

    def workdir(self):
        return tempfile.mkdtemp(dir=self.base)

    def record(self, category, outcome, what):
        r = self.results.setdefault(category, [0, 0, 0, 0, []])
        r[0] += 1
        index = {"crash": 1, "hang": 2, "lost": 3}.get(outcome)
        if index:
            r[index] += 1
            if len(r[4]) < 5:
                r[4].append(f"{outcome}: {what}")

    def run(self, args, cwd, timeout=LIMIT):
        try:
            p = subprocess.run([self.host] + args, cwd=cwd, capture_output=True, timeout=timeout)
            return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")
        except subprocess.TimeoutExpired:
            return None, "", ""

    # A run of a scenario with outputs: its verdict, checking what it left.
    def judge(self, args, d, outputs, inputs):
        before = {f: open(f, "rb").read() for f in inputs if os.path.isfile(f)}
        rc, out, err = self.run(args, d)
        if rc is None:
            return "hang", " ".join(args)
        if rc < 0 or "runtime error" in err or "Sanitizer" in err:
            return "crash", f"{' '.join(args)}: rc {rc} {err[-300:]}"
        for f, text in before.items():
            if open(f, "rb").read() != text:
                return "lost", f"{' '.join(args)}: input {f} changed"
        temps = [f for f in os.listdir(d) if ".tmp-" in f]
        if temps:
            return "lost", f"{' '.join(args)}: temporary files {temps}"
        if rc == 0:
            for f in outputs:
                if f.endswith(".scn") and os.path.isfile(f):
                    again = os.path.join(d, "again.scn")
                    rc2, _, err2 = self.run(["run", f, "--until", "0", "--save", again], d)
                    if rc2 != 0:
                        return "lost", f"{' '.join(args)}: saved {f} does not load: {err2[-200:]}"
                    rc3, _, _ = self.run(["run", again, "--until", "0", "--save", again + "2"], d)
                    if rc3 != 0 or open(again, "rb").read() != open(again + "2", "rb").read():
                        return "lost", f"{' '.join(args)}: saved {f} changes on a round trip"
        elif rc == 1:
            if any(os.path.exists(f) for f in outputs if not f.startswith("/dev")):
                return "lost", f"{' '.join(args)}: a failed run left an output"
            if not err.strip():
                return "lost", f"{' '.join(args)}: failed without a word"
        elif rc != 2:
            return "crash", f"{' '.join(args)}: exit {rc}"
        return "ok", ""

    def scenario_case(self, category, text, extra=(), until="2"):
        d = self.workdir()
        scn = os.path.join(d, "in.scn")
        open(scn, "w", encoding="latin-1").write(text)
        outs = [os.path.join(d, "out.scn"), os.path.join(d, "ev.jsonl")]
        args = ["run", scn, "--until", until, "--save", outs[0], "--events", outs[1]] + list(extra)
        return category, self.judge(args, d, outs, [scn])

    def demo_texts(self):
        return {n: open(os.path.join(self.demo, n), encoding="latin-1").read()
                for n in sorted(os.listdir(self.demo)) if n.endswith(".scn")}

    def numeric(self):
        for name, text in self.demo_texts().items():
            lines = text.split("\n")
            for i, line in enumerate(lines):
                s = line.strip()
                if not s.startswith(HOST_KEYS):
                    continue
                words = s.split()
                for w in range(1, len(words)):
                    for value in NUMBERS:
                        mutated = list(words)
                        if ":" in mutated[w]:
                            left, right = mutated[w].split(":", 1)
                            mutated[w] = (value + ":" + right) if len(value) % 2 else (left + ":" + value)
                        else:
                            mutated[w] = value
                        copy = list(lines)
                        copy[i] = "  " + " ".join(mutated)
                        yield ("numeric mutations of host lines", "\n".join(copy))

    def structure(self):
        for name, text in self.demo_texts().items():
            lines = text.split("\n")
            ends = [i for i, l in enumerate(lines) if l.strip() == "END"]
            ships = [i for i, l in enumerate(lines) if re.match(r"^[^ ;].*:.*", l) and "BEGIN" not in l]
            for i in ends:
                yield ("structure", "\n".join(lines[:i] + lines[i + 1:]))  # missing END
            for i in ships:
                name_ = lines[i].split(":")[0]
                for new in ["Earth", "Sun", "X" * 300, "", " pad", "a:b", name_]:
                    copy = list(lines)
                    copy[i] = new + ":" + lines[i].split(":", 1)[1]
                    yield ("structure", "\n".join(copy))
                dup = list(lines)
                dup.insert(i, "\n".join(lines[i:ends[0] + 1]) if ends and ends[0] > i else lines[i])
                yield ("structure", "\n".join(dup))
            for drop in ["BEGIN_SHIPS", "END_SHIPS", "BEGIN_ENVIRONMENT", "END_ENVIRONMENT",
                         "END_FOCUS", "END_DESC"]:
                yield ("structure", "\n".join(l for l in lines if l.strip() != drop))
            yield ("structure", text.replace("Earth", "Nowhere"))
            yield ("structure", text.replace("/", "/../../"))
            yield ("structure", text * 2)
        yield ("structure", "")
        yield ("structure", "\x00\xff" * 1000)

    def script_cases(self):
        scripts = ["at 5 warp 2\nat 1 warp 1\n", "at 0 warp 1e308\n", "at 0 warp 1e-320\n",
                   "at 0 warp 1e6\nat 1 warp 0.001\n", "at 1e11 warp 2\n", "at nan warp 2\n",
                   "at 0 save /tmp/vk_attack_no/such/dir.scn\n", "at 0 launch X\n",
                   "at 0 key Nobody K\n", "at 0 thrust Rocket-B main 2\n",
                   "at 0 thrust Rocket-B 99999999999 1\n", "at 0 focus\n", "at 0 save \n",
                   "at 0 save {d}/a#b.scn\n", "at 0 save {d}/in.scn\n",
                   "at 0 key Tavrin-B shift+\n", "\x00\xff\n" * 100]
        text = self.demo_texts()["launch_site.scn"]
        for s in scripts:
            d = self.workdir()
            scn = os.path.join(d, "in.scn")
            open(scn, "w").write(text)
            sc = os.path.join(d, "s.script")
            open(sc, "w", encoding="latin-1").write(s.replace("{d}", d))
            outs = [os.path.join(d, "out.scn")]
            yield "scripts", (["run", scn, "--script", sc, "--until", "2", "--save", outs[0]], d,
                              outs + ([os.path.join(d, "a#b.scn")] if "a#b" in s else []),
                              [scn, sc])
        for special in ["/dev/zero", "/dev/null", "/", "/etc/shadow-none"]:
            d = self.workdir()
            yield "scripts", (["run", os.path.join(self.demo, "probes.scn"), "--script", special,
                               "--until", "1"], d, [], [])

    def option_cases(self):
        scn = os.path.join(self.demo, "probes.scn")
        values = ["0", "-1", "1e308", "1e-300", "nan", "inf", "", "abc", "1e-6", "1000"]
        for opt in ["--dt", "--until", "--max-frames", "--hud", "--every"]:
            for v in values + (["0x0", "10x10", "100001x1"] if opt == "--hud" else []):
                d = self.workdir()
                extra = ["--telemetry", os.path.join(d, "t.csv")] if opt == "--every" else []
                yield "options", (["run", scn, opt, v, "--until", "1"] + extra if opt != "--until"
                                  else ["run", scn, opt, v, "--dt", "1"], d, [], [scn])
        for args in [["--fast"], ["run"], ["fly"], ["run", scn, "--root", "/nonexistent"],
                     ["--modules"], ["run", scn, "--dt=0.5", "--until=1"]]:
            yield "options", (args, self.workdir(), [], [])

    def output_cases(self):
        scn_text = self.demo_texts()["probes.scn"]
        for kind in ["same", "input", "folder", "nofolder", "readonly", "device", "full",
                     "fifo", "symlink", "dash", "empty", "tmp-link"]:
            d = self.workdir()
            scn = os.path.join(d, "in.scn")
            open(scn, "w").write(scn_text)
            a, b = os.path.join(d, "a.scn"), os.path.join(d, "b.jsonl")
            outs = [a, b]
            if kind == "same":
                b = a
            elif kind == "input":
                b = scn
            elif kind == "folder":
                os.mkdir(a)
                outs = [b]
            elif kind == "nofolder":
                a = os.path.join(d, "no", "a.scn")
            elif kind == "readonly":
                open(a, "w").write("kept\n")
                os.chmod(a, 0o444)
                outs = [b]
            elif kind in ("device", "full"):
                try:
                    os.mknod(a, 0o666 | stat.S_IFCHR, os.makedev(1, 3 if kind == "device" else 7))
                except OSError:
                    continue
                outs = [b]
            elif kind == "fifo":
                os.mkfifo(a)
                outs = [b]
            elif kind == "symlink":
                os.symlink(scn, a)
                outs = [b]
            elif kind == "dash":
                a = b = "-"
                outs = []
            elif kind == "empty":
                a = ""
            args = ["run", scn, "--until", "1", "--save", a, "--events", b]
            yield "output paths", (args, d, [o for o in outs if o != "-"], [scn])

    def signals(self, count):
        scn = os.path.join(self.demo, "launch_site.scn")
        script = os.path.join(self.demo, "launch_site.script")
        for i in range(count):
            sig = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP][i % 3]
            d = self.workdir()
            outs = [os.path.join(d, "out.scn"), os.path.join(d, "ev.jsonl"), os.path.join(d, "t.csv")]
            p = subprocess.Popen([self.host, "run", scn, "--script", script, "--save", outs[0],
                                  "--events", outs[1], "--telemetry", outs[2]], cwd=d,
                                 stdout=open(os.path.join(d, "timeline"), "w"), stderr=subprocess.PIPE)
            time.sleep(0.05 + 0.9 * (i % 10) / 10)
            p.send_signal(sig)
            try:
                _, err = p.communicate(timeout=LIMIT)
            except subprocess.TimeoutExpired:
                p.kill()
                self.record("signals", "hang", f"signal {sig}")
                continue
            rc = p.returncode
            err = err.decode("latin-1")
            if rc not in (0, 128 + sig):
                self.record("signals", "crash", f"signal {sig}: rc {rc} {err[-200:]}")
                continue
            temps = [f for f in os.listdir(d) if ".tmp-" in f]
            missing = [o for o in outs if not os.path.isfile(o)]
            if temps or missing:
                self.record("signals", "lost", f"signal {sig}: temps {temps} missing {missing}")
                continue
            rc2, _, err2 = self.run(["run", outs[0], "--until", "0"], d)
            ev = open(outs[1]).read().splitlines()
            whole = all(l.startswith("{") and l.endswith("}") for l in ev)
            self.record("signals", "ok" if rc2 == 0 and whole else "lost",
                        f"signal {sig}: reload {rc2} {err2[-200:]} events whole {whole}")

    def round_trips(self):
        for name in sorted(os.listdir(self.demo)):
            if not name.endswith(".scn"):
                continue
            d = self.workdir()
            script = os.path.join(self.demo, name[:-4] + ".script")
            lines = open(script).read().splitlines()
            times = [float(l.split()[1]) for l in lines if l.strip().startswith("at ")]
            mid = os.path.join(d, "mid.scn")
            open(os.path.join(d, "s.script"), "w").write(
                "\n".join(lines) + f"\nat {times[-1]} save {mid}\n")
            end = os.path.join(d, "end.scn")
            args = ["run", os.path.join(self.demo, name), "--script", os.path.join(d, "s.script"),
                    "--save", end]
            yield "round trips of the demo missions", (args, d, [mid, end], [])

    def go(self, signal_runs):
        cases = []
        for gen in (self.numeric(), self.structure()):
            for category, text in gen:
                cases.append(("scenario", category, text))
        for gen in (self.script_cases(), self.option_cases(), self.output_cases(),
                    self.round_trips()):
            for category, spec in gen:
                cases.append(("args", category, spec))
        with concurrent.futures.ThreadPoolExecutor(self.jobs) as pool:
            futures = []
            for kind, category, payload in cases:
                if kind == "scenario":
                    futures.append(pool.submit(self.scenario_case, category, payload))
                else:
                    futures.append(pool.submit(lambda c, s: (c, self.judge(*s)), category, payload))
            for f in futures:
                category, (outcome, what) = f.result()
                self.record(category, outcome, what)
        self.signals(signal_runs)
        shutil.rmtree(self.base, ignore_errors=True)
        print(f"{'category':36} {'runs':>6} {'crashes':>8} {'hangs':>6} {'lost':>5}")
        total = [0, 0, 0, 0]
        for category, r in self.results.items():
            print(f"{category:36} {r[0]:6} {r[1]:8} {r[2]:6} {r[3]:5}")
            for e in r[4]:
                print("    " + e[:400])
            total = [t + x for t, x in zip(total, r[:4])]
        print(f"{'total':36} {total[0]:6} {total[1]:8} {total[2]:6} {total[3]:5}")
        return 0 if total[1] == total[2] == total[3] == 0 else 1


if __name__ == "__main__":
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build", help="a build tree, such as build/default")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--signals", type=int, default=30, help="interrupted runs")
    a = ap.parse_args()
    sys.exit(Attack(a.build, a.jobs).go(a.signals))
