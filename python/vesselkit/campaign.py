"""Reading a campaign folder into DataFrames, and driving the vesselhost command."""

import json
import os
import shlex
import subprocess
from pathlib import Path

import pandas as pd

# The columns every runs table starts with, as the command's summary.csv has them.
RUN_COLUMNS = ["index", "seed", "status", "exit_status", "signal", "attempts", "duration"]


class CampaignError(Exception):
    """A folder that is not a campaign, or a command that failed; says which and why."""


def _folder(folder):
    folder = Path(folder)
    if not (folder / "plan.jsonl").is_file():
        raise CampaignError(f"{folder}: not a campaign folder (no plan.jsonl)")
    return folder


def _run_folder(folder, index):
    return folder / "runs" / f"{int(index):05d}"


def _plan(folder):
    with open(folder / "plan.jsonl", encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def _result(folder, index):
    """The run's result.json, or None while it is pending (it is written whole or not at all)."""
    try:
        with open(_run_folder(folder, index) / "result.json", encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        return None


def runs(folder):
    """One row per run: index, seed, status ("pending" until it has ended), exit status,
    signal, attempts, duration (s), then each drawn parameter and each metric."""
    folder = _folder(folder)
    rows = []
    for planned in _plan(folder):
        result = _result(folder, planned["index"]) or {}
        row = {
            "index": planned["index"],
            "seed": planned["seed"],
            "status": result.get("status", "pending"),
            "exit_status": result.get("exit_status"),
            "signal": result.get("signal"),
            "attempts": result.get("attempts"),
            "duration": result.get("duration"),
        }
        row.update(planned["parameters"])
        row.update(result.get("metrics", {}))
        rows.append(row)
    frame = pd.DataFrame(rows)
    return frame.set_index("index", drop=False)


def failed(folder):
    """The runs that ended other than ok (failed, timeout, crashed, max-frames)."""
    table = runs(folder)
    return table[~table["status"].isin(["ok", "pending"])]


def events(folder, run=None):
    """Every event of the runs that have ended (or of one run): run, t, type, vessel, detail,
    and each type's own fields as columns."""
    folder = _folder(folder)
    indices = [run] if run is not None else [p["index"] for p in _plan(folder)]
    rows = []
    for index in indices:
        if run is None and _result(folder, index) is None:
            continue
        try:
            with open(_run_folder(folder, index) / "events.jsonl", encoding="utf-8") as f:
                for line in f:
                    if line.strip():
                        rows.append({"run": index, **json.loads(line)})
        except FileNotFoundError:
            continue
    return pd.DataFrame(rows, columns=None if rows else ["run", "t", "type", "vessel", "detail"])


def telemetry(folder, run):
    """One run's telemetry (kept when the campaign file asks for it) as the CSV has it."""
    file = _run_folder(_folder(folder), run) / "telemetry.csv"
    if not file.is_file():
        raise CampaignError(f"{file}: no telemetry (the campaign file's telemetry = INTERVAL keeps it)")
    return pd.read_csv(file)


def _vesselhost(arguments, program=None, roots=()):
    program = program or os.environ.get("VK_VESSELHOST", "vesselhost")
    command = [program, *arguments]
    for root in roots:
        command += ["--root", str(root)]
    done = subprocess.run(command, capture_output=True, text=True, check=False)
    if done.returncode not in (0, 1):
        raise CampaignError(
            f"{shlex.join(command)}: exit status {done.returncode}\n{done.stderr.strip()}")
    return done


def run(campaign_file, output, workers=None, program=None, roots=()):
    """Flies a campaign into a new folder; returns its runs. A run that did not end ok is in
    the table with its status, not an error."""
    arguments = ["campaign", "run", str(campaign_file), "--output", str(output)]
    if workers:
        arguments += ["--workers", str(workers)]
    _vesselhost(arguments, program, roots)
    return runs(output)


def resume(folder, workers=None, program=None, roots=()):
    """Flies the runs of a folder that have no result yet; returns its runs."""
    arguments = ["campaign", "resume", str(folder)]
    if workers:
        arguments += ["--workers", str(workers)]
    _vesselhost(arguments, program, roots)
    return runs(folder)


def rerun(folder, indices, program=None, roots=()):
    """Flies these runs again from their kept inputs; returns the folder's runs."""
    indices = [indices] if isinstance(indices, int) else list(indices)
    if not indices:
        raise CampaignError("rerun: no run given")
    _vesselhost(["campaign", "rerun", str(folder), "--run", ",".join(str(int(i)) for i in indices)],
                program, roots)
    return runs(folder)
