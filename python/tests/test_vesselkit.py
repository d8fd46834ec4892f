"""The package reads a campaign folder that the real command flew (VK_VESSELHOST names it)."""

import json
import os
import shlex

import pytest

import vesselkit

CAMPAIGN = """scenario = "Examples/Velkor-SRC.scn"
runs = 4
seed = 5
until = 1300
telemetry = 100

[[dispersion]]
path = "Capsule.RVEL.1"
distribution = "normal"
sigma = 30

[[metric]]
name = "landed_latitude"
event = "landed"
field = "latitude"

[[metric]]
name = "least_altitude"
quantity = "altitude"
take = "min"
"""

pytestmark = pytest.mark.skipif("VK_VESSELHOST" not in os.environ,
                                reason="VK_VESSELHOST names the vesselhost program")


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    base = tmp_path_factory.mktemp("campaign")
    (base / "capsule.toml").write_text(CAMPAIGN)
    vesselkit.run(base / "capsule.toml", base / "results", workers=2)
    return base / "results"


def test_runs_hold_parameters_and_metrics(folder):
    table = vesselkit.runs(folder)
    assert list(table["index"]) == [0, 1, 2, 3]
    assert (table["status"] == "ok").all()
    assert table["Capsule.RVEL.1"].nunique() == 4
    assert table["landed_latitude"].notna().all()
    assert (table["least_altitude"] < 1).all()  # it landed
    assert vesselkit.failed(folder).empty


def test_events_and_telemetry(folder):
    events = vesselkit.events(folder)
    assert set(events["run"]) == {0, 1, 2, 3}
    landed = events[events["type"] == "landed"]
    assert len(landed) == 4
    assert "latitude" in landed.columns
    one = vesselkit.telemetry(folder, 2)
    assert {"t_s", "vessel", "altitude_m"} <= set(one.columns)
    assert one["t_s"].is_monotonic_increasing


def test_a_missing_result_is_pending_and_resume_flies_it_again(folder):
    result = folder / "runs" / "00001" / "result.json"
    kept = json.loads(result.read_text())
    result.unlink()
    assert vesselkit.runs(folder).loc[1, "status"] == "pending"
    assert 1 not in set(vesselkit.events(folder)["run"])
    assert vesselkit.resume(folder).loc[1, "status"] == "ok"
    assert json.loads(result.read_text())["metrics"] == kept["metrics"]
    again = vesselkit.rerun(folder, [1, 3])
    assert again.loc[1, "landed_latitude"] == kept["metrics"]["landed_latitude"]
    assert (again["attempts"] == 1).all()


def test_not_a_campaign_folder(tmp_path):
    with pytest.raises(vesselkit.CampaignError, match="not a campaign folder"):
        vesselkit.runs(tmp_path)


def test_a_failed_command_is_shown_as_a_shell_reads_it(tmp_path):
    missing = tmp_path / "a folder's name"
    with pytest.raises(vesselkit.CampaignError) as error:
        vesselkit.resume(missing, program=os.environ["VK_VESSELHOST"])
    command = str(error.value).split(": exit status")[0]
    assert shlex.split(command) == [os.environ["VK_VESSELHOST"], "campaign", "resume", str(missing)]
