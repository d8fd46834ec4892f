#!/usr/bin/env python3
"""Writes HK_Bus.msh and HK_Impactor.msh beside this script.

The bus mesh is stored with the antenna stowed (dish boresight along +z from its elevation
pivot at (0, 0, 0.88)) and the solar panel at animation state 1: both wings droop 36 degrees
below the hinge line through (0.007, -0.92, 0), so that the 36 degree turn to state 0 brings
them level, group 10 out along +x and group 9 along -x.
"""
import math
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import mesh_writer  # noqa: E402

OUT = mesh_writer.output_dir(__file__)

HINGE = (0.007, -0.92, 0.0)
WING = 1.2  # hinge to tip, m
DROOP = math.radians(36)


def wing(side):
    """Hinge and tip of a stored wing; side +1 for group 10, -1 for group 9."""
    tip = (HINGE[0] + side * WING * math.cos(DROOP), HINGE[1] - WING * math.sin(DROOP), 0.0)
    return [HINGE, (HINGE[0], HINGE[1], 0.4), tip, (tip[0], tip[1], 0.4)]


BUS = [
    ("body", [(0.6, 0.6, 0.6), (-0.6, 0.6, 0.6), (0.6, -0.6, -0.6), (-0.6, -0.6, -0.6)]),
    ("hga_dish", [(0.0, 0.0, 1.1), (0.3, 0.0, 1.0), (-0.3, 0.0, 1.0), (0.0, 0.3, 1.0),
                  (0.0, -0.3, 1.0)]),
    ("hga_feed", [(0.0, 0.0, 1.4)]),
    ("hga_struts", [(0.0, 0.0, 0.88), (0.0, 0.0, 1.1)]),
    ("hga_rim", [(0.3, 0.3, 1.0), (-0.3, -0.3, 1.0)]),
    ("thruster_quad_fr", [(0.5, 0.0, 0.5)]),
    ("thruster_quad_fl", [(-0.5, 0.0, 0.5)]),
    ("thruster_quad_ar", [(0.5, 0.0, -0.5)]),
    ("thruster_quad_al", [(-0.5, 0.0, -0.5)]),
    ("panel_wing_b", wing(-1)),
    ("panel_wing_a", wing(+1)),
    ("panel_yoke", [HINGE, (HINGE[0], -0.6, 0.0)]),
    ("dock_ring", [(0.2, 0.6, 0.0), (-0.2, 0.6, 0.0)]),
    ("impactor_adapter", [(0.3, 0.0, -0.6), (-0.3, 0.0, -0.6)]),
    ("star_tracker", [(0.4, 0.6, -0.3)]),
    ("hga_azimuth_mount", [(0.0, 0.0, 0.084), (0.15, 0.0, 0.6), (0.0, 0.0, 0.88)]),
]

IMPACTOR = [
    ("impactor_body", [(0.5, 0.5, 0.4), (-0.5, 0.5, 0.4), (0.5, -0.5, -0.4),
                       (-0.5, -0.5, -0.4), (0.0, 0.0, -0.5)]),
    ("impactor_shield", [(0.0, 0.0, 0.6), (0.4, 0.0, 0.5), (-0.4, 0.0, 0.5)]),
]


mesh_writer.write(OUT, "HK_Bus",
                  ["flyby bus: antenna stowed, solar panel at state 1 (written by make_meshes.py)"], BUS)
mesh_writer.write(OUT, "HK_Impactor", ["impactor (written by make_meshes.py)"], IMPACTOR)
