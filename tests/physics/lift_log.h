// What the drag body's lift function saw, read by the tests through the module's
// drag_body_lift_log export.
#pragma once

struct LiftLog {
  long calls = 0;
  double first_aoa = 0, last_aoa = 0;  // rad
  double coefficient = 0;              // what the function returns
};
