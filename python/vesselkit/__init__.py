"""Campaign results of vesselkit's headless host, as pandas DataFrames.

A campaign folder (made by ``vesselhost campaign run FILE --output DIR``) holds a folder per
run, ``runs/NNNNN/``, with its parameters (``params.json``), its events (``events.jsonl``), its
telemetry if kept (``telemetry.csv``) and, once it has ended, ``result.json``. Everything here
reads those files, so a folder can be read while its runs are still being flown: a run without
a result is "pending".

    import vesselkit
    runs = vesselkit.runs("results")          # one row per run: parameters and metrics
    vesselkit.failed("results")               # the runs that did not end ok
    vesselkit.events("results")               # every run's events
    vesselkit.telemetry("results", 12)        # one run's telemetry
    vesselkit.resume("results")               # fly what is missing
"""

from vesselkit.campaign import (
    CampaignError,
    events,
    failed,
    rerun,
    resume,
    run,
    runs,
    telemetry,
)

__all__ = [
    "CampaignError",
    "events",
    "failed",
    "rerun",
    "resume",
    "run",
    "runs",
    "telemetry",
]
