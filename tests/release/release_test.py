#!/usr/bin/env python3
"""The installations a user gets, made and flown as the user would: `cmake --install` into a
prefix that is then moved, the Debian package unpacked into a scratch root, and the Windows
archive unpacked into a scratch folder and run under Wine. The native installations fly in a
mount namespace where the source and build trees are hidden, so that a file the installation
lacks, or a path into the build tree, fails the flight.

Usage: release_test.py install|deb|zip --build DIR --source DIR --version X.Y.Z [options]
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print(f"FAILED: {message}", file=sys.stderr)
    return condition


def run(command, cwd=None, env=None, timeout=600):
    """Runs a command; its result, with what it wrote shown when it fails."""
    result = subprocess.run([str(c) for c in command], cwd=cwd, env=env, timeout=timeout,
                            capture_output=True, text=True, errors="replace")
    if result.returncode != 0:
        print(f"$ {' '.join(map(str, command))}\nexit {result.returncode}\n"
              f"{result.stdout[-4000:]}\n{result.stderr[-4000:]}", file=sys.stderr)
    return result


def plain_environment():
    """This environment without what points the host at an installation."""
    env = dict(os.environ)
    env.pop("VK_ROOT", None)
    return env


def hidden_trees_command(command, trees):
    """`command` run in a private mount namespace in which each of `trees` is an empty
    folder."""
    mounts = " && ".join(f"mount -t tmpfs -o size=1m vk-hidden '{t}'" for t in trees)
    return ["unshare", "--map-root-user", "--mount", "sh", "-c",
            f'{mounts} && exec "$@"', "hide"] + [str(c) for c in command]


def namespaces_work(trees):
    probe = run(hidden_trees_command(["sh", "-c", f"test -z \"$(ls -A '{trees[0]}')\""], trees))
    return probe.returncode == 0


def classes_modules(data_root):
    """The module every class file under Config/Vessels names."""
    modules = set()
    for cfg in (data_root / "Config" / "Vessels").rglob("*.cfg"):
        for line in cfg.read_text(errors="replace").splitlines():
            m = re.match(r"\s*Module\s*=\s*(\S+)", line, re.IGNORECASE)
            if m:
                modules.add(m.group(1))
    return modules


def data_folders(source):
    """The folders of data/, each installed whole (Config, Meshes, Scenarios, ...)."""
    return {p.name for p in (source / "data").iterdir() if p.is_dir()}


def files_under(root):
    return sorted(p.relative_to(root).as_posix() for p in root.rglob("*") if p.is_file())


def check_nothing_extra(files):
    """No generator, development file, or test, fixture or benchmark program in an
    installation (the manual may speak of tests)."""
    for f in files:
        name = Path(f).name
        check(not name.endswith((".py", ".pyc", ".a", ".h", ".lib")),
              f"{f}: a build or development file is installed")
        manual = f.startswith("Doc/") or "/doc/" in f
        check(manual or not re.search(r"(test|fixture|bench|fuzz)", name, re.IGNORECASE),
              f"{f}: a test's file is installed")


def listing(program, env, cwd, roots=()):
    """`vesselhost list --json` without its roots, and the roots."""
    args = [program] + [a for r in roots for a in ("--root", r)] + ["list", "--json"]
    result = run(args, cwd=cwd, env=env)
    if not check(result.returncode == 0, f"{program} list failed"):
        return {}, []
    data = json.loads(result.stdout)
    return {k: v for k, v in data.items() if k != "roots"}, data.get("roots", [])


def fly_from(program, cwd, env, wrap=lambda c: c, emulator=()):
    """The demo and one example flown by an installed program from a scratch folder."""
    demo = run(wrap(list(emulator) + [program, "demo"]), cwd=cwd, env=env)
    check(demo.returncode == 0, "the demo fails from the installation")
    check(re.search(r"^(\d+) of \1 missions reached their end$", demo.stdout, re.MULTILINE),
          "the demo does not report every mission at its end:\n" + demo.stdout[-2000:])
    example = run(wrap(list(emulator) + [program, "run", "Examples/VELKOR.scn", "--script",
                                         "Examples/VELKOR.script", "--no-hud"]), cwd=cwd, env=env)
    check(example.returncode == 0, "the example Examples/VELKOR.scn fails from the installation")
    check("released VELKOR-SRC" in example.stdout + example.stderr,
          "the example's bus does not release its capsule:\n" + example.stdout[-2000:])


def fly_without_trees(args, program, cwd, env):
    """fly_from with the source and build trees out of reach."""
    trees = [args.source] + ([args.build] if args.source not in args.build.parents else [])
    if check(namespaces_work(trees), "cannot hide the source tree in a mount namespace "
             "(unshare --map-root-user --mount); the check needs user namespaces"):
        fly_from(program, cwd, env, wrap=lambda c: hidden_trees_command(c, trees))


def make_package(args, generator, scratch):
    """The package cpack makes of the build, into `scratch`; its file."""
    out = scratch / "packages"
    result = run([args.cpack, "--config", Path(args.build) / "CPackConfig.cmake", "-G",
                  generator, "-B", out], cwd=scratch, timeout=900)
    if not check(result.returncode == 0, f"cpack -G {generator} failed"):
        sys.exit(1)
    return out


# ---- cmake --install


def test_install(args, scratch):
    build, source = Path(args.build), Path(args.source)
    staged, prefix = scratch / "staged", scratch / "moved" / "prefix"
    result = run([args.cmake, "--install", build, "--prefix", staged])
    if not check(result.returncode == 0, "cmake --install failed"):
        return
    prefix.parent.mkdir()
    staged.rename(prefix)  # an installation can be moved
    files = files_under(prefix)

    # Each part where the system keeps it, and nothing else.
    program, library = prefix / "bin" / "vesselhost", prefix / "lib" / "vesselkit"
    data = prefix / "share" / "vesselkit"
    check(os.access(program, os.X_OK), "bin/vesselhost is not installed")
    check((library / "libvesselhost.so").is_file(), "lib/vesselkit/libvesselhost.so is missing")
    check((prefix / "share" / "man" / "man1" / "vesselhost.1").is_file(), "the man page is missing")
    check((prefix / "share" / "doc" / "vesselkit" / "README.md").is_file(), "the manual is missing")
    check((data / "Web" / "replay.html").is_file(), "the replay page is missing")
    check(sorted(os.listdir(prefix / "bin")) == ["vesselhost"], "bin/ holds more than vesselhost")
    modules = {p.stem for p in (library / "Modules").glob("*")}
    wanted = classes_modules(data)
    check(modules == wanted, f"Modules/ holds {sorted(modules)}; the class files name "
                             f"{sorted(wanted)}")
    check(sorted(os.listdir(library)) == ["Modules", "libvesselhost.so"],
          f"lib/vesselkit holds {sorted(os.listdir(library))}")
    for tree in data_folders(source):
        src = {f for f in files_under(source / "data" / tree) if not f.endswith(".py")}
        check(set(files_under(data / tree)) == src, f"share/vesselkit/{tree} differs from data/{tree}")
    check_nothing_extra(files)

    # The same installation as the build tree's, found from the program's own place.
    env = plain_environment()
    work = scratch / "work"
    work.mkdir()
    built, _ = listing(build / "vesselhost", env, work)
    installed, roots = listing(program, env, work)
    check(installed and installed == built,
          "`vesselhost list` of the installation differs from the build tree's")
    check(roots == [str(library), str(data)], f"the installation's roots are {roots}")

    fly_without_trees(args, program, work, env)


# ---- The Debian package


def dependency_satisfied(alternatives):
    """Whether one of "pkg (>= v) | other" is installed at a version that satisfies it."""
    for alt in alternatives.split("|"):
        m = re.match(r"\s*([^\s(]+)\s*(?:\((<<|<=|=|>=|>>)\s*([^)]+)\))?", alt)
        if not m:
            continue
        query = run(["dpkg-query", "-W", "-f", "${Status}\t${Version}", m.group(1)])
        if query.returncode != 0 or "install ok installed" not in query.stdout:
            continue
        version = query.stdout.split("\t")[1]
        if not m.group(2):
            return True
        ops = {"<<": "lt", "<=": "le", "=": "eq", ">=": "ge", ">>": "gt"}
        if run(["dpkg", "--compare-versions", version, ops[m.group(2)],
                m.group(3).strip()]).returncode == 0:
            return True
    return False


def test_deb(args, scratch):
    arch = run(["dpkg", "--print-architecture"]).stdout.strip()
    out = make_package(args, "DEB", scratch)
    deb = out / f"vesselkit_{args.version}_{arch}.deb"
    if not check(deb.is_file(), f"no {deb.name} among {os.listdir(out)}"):
        return
    fields = {f: run(["dpkg-deb", "-f", deb, f]).stdout.strip()
              for f in ("Package", "Version", "Depends")}
    check(fields["Package"] == "vesselkit" and fields["Version"] == args.version,
          f"the package is {fields['Package']} {fields['Version']}")
    depends = [d.strip() for d in fields["Depends"].split(",") if d.strip()]
    names = {re.match(r"[^\s(|]+", d).group(0) for d in depends}
    # What the program and the modules link: the C and C++ runtimes, Cairo and libpng.
    for lib in ("libc6", "libstdc++6", "libcairo2"):
        check(lib in names, f"Depends lacks {lib}: {fields['Depends']}")
    for d in depends:
        check(dependency_satisfied(d), f"the dependency {d} is not satisfied on this machine")

    root = scratch / "root"
    if not check(run(["dpkg", "-x", deb, root]).returncode == 0, "dpkg -x failed"):
        return
    contents = run(["dpkg-deb", "-c", deb]).stdout
    for f in ("./usr/bin/vesselhost", "./usr/lib/vesselkit/libvesselhost.so",
              "./usr/share/man/man1/vesselhost.1", "./usr/share/vesselkit/Config/Sol.cfg"):
        check(f in contents, f"the package lacks {f}")
    check_nothing_extra(files_under(root))
    program = root / "usr" / "bin" / "vesselhost"
    env = plain_environment()
    work = scratch / "work"
    work.mkdir()
    version = run([program, "--version"], env=env).stdout.strip()
    check(version == f"vesselhost {args.version}", f"--version prints {version!r}")
    fly_without_trees(args, program, work, env)


# ---- The Windows archive


def utf16_strings(blob):
    return [s.decode("utf-16-le") for s in re.findall(rb"(?:[\x20-\x7e]\x00){4,}", blob)]


def test_zip(args, scratch):
    out = make_package(args, "ZIP", scratch)
    archive = out / f"vesselkit-{args.version}-win64.zip"
    if not check(archive.is_file(), f"no {archive.name} among {os.listdir(out)}"):
        return
    folder = scratch / "unpacked"
    folder.mkdir()
    run([args.cmake, "-E", "tar", "xf", archive], cwd=folder)
    files = files_under(folder)
    top = set(os.listdir(folder))
    check(top == {"vesselhost.exe", "vesselhost.dll", "Modules", "Doc"} | data_folders(args.source),
          f"the archive's top level is {sorted(top)}")
    listed = (folder / "Doc" / "FILES.txt").read_text().split()
    check(listed == files, "Doc/FILES.txt is not the archive's list of files")
    readme = (folder / "Doc" / "README.txt").read_text()
    for cfg in (folder / "Config" / "Vessels").rglob("*.cfg"):
        name = cfg.relative_to(folder / "Config" / "Vessels").with_suffix("").as_posix()
        check(f"\n{name}: " in readme, f"Doc/README.txt says nothing of {name}")
    check("Keys:" in readme, "Doc/README.txt gives no keys")
    check((folder / "Doc" / "README.md").is_file(), "the manual is not in Doc/")
    check_nothing_extra(files)

    modules = sorted((folder / "Modules").glob("*.dll"))
    check({m.stem for m in modules} == classes_modules(folder),
          f"Modules/ holds {[m.name for m in modules]}")
    system = "KERNEL32.dll,msvcrt.dll,GDI32.dll"
    entry_points = "ovcInit,ovcExit,ModuleDate,GetModuleVersion"
    tables = [(m, [f"-DEXPORTS={entry_points}", f"-DIMPORTS={system},vesselhost.dll"])
              for m in modules]
    tables += [(folder / "vesselhost.dll", [f"-DIMPORTS={system}"]),
               (folder / "vesselhost.exe", [f"-DIMPORTS={system},vesselhost.dll"])]
    for binary, options in tables:
        result = run([args.cmake, f"-DOBJDUMP={args.objdump}", f"-DFILE={binary}"] + options +
                     ["-P", args.check_dll])
        check(result.returncode == 0, f"{binary.name}: its import or export table is wrong")
        strings = utf16_strings(binary.read_bytes())
        for key in ("FileVersion", "ProductVersion"):
            check(key in strings and args.version in strings[strings.index(key) + 1:][:1],
                  f"{binary.name}: no version resource with {key} {args.version}")

    env = plain_environment()
    program = folder / "vesselhost.exe"
    emulator = [args.emulator]
    version = run(emulator + [program, "--version", "--modules"], cwd=scratch, env=env)
    lines = version.stdout.splitlines()
    check(lines[:1] == [f"vesselhost {args.version}"], f"--version prints {lines[:1]}")
    check(len(lines) == 1 + len(modules), f"--version --modules lists {lines[1:]}")
    for line in lines[1:]:
        check(re.search(r"[A-Z]:\\.*\\unpacked\\Modules\\[^\\]+\.dll$", line),
              f"a module is not loaded from the archive: {line}")
    validate = run(emulator + [program, "validate", "--strictness", "1"], cwd=scratch, env=env,
                   timeout=1200)
    check(validate.returncode == 0, "validate fails over the archive's modules")
    work = scratch / "work"
    work.mkdir()
    fly_from(program, work, env, emulator=emulator)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("what", choices=["install", "deb", "zip"])
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--emulator")
    parser.add_argument("--objdump")
    parser.add_argument("--check-dll")
    args = parser.parse_args()
    args.build = Path(args.build).resolve()
    args.source = Path(args.source).resolve()
    with tempfile.TemporaryDirectory(prefix=f"vk-release-{args.what}-") as scratch:
        {"install": test_install, "deb": test_deb, "zip": test_zip}[args.what](args, Path(scratch))
    if failures:
        print(f"{len(failures)} check(s) failed", file=sys.stderr)
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
