// The world's time: simulation time, time acceleration and the frame count. The host owns
// time: nothing reads a clock of the machine.
#pragma once

namespace vk::host {

struct Clock {
  double simt = 0;             // simulation time, s
  double warp = 1;             // time acceleration
  long frame = 0;              // frames completed
  bool in_frame = false;       // between a frame's first clbkBeforeStep and its last clbkPostStep
  double start_mjd = 51544.5;  // the date at simulation time 0

  double mjd() const { return start_mjd + simt / 86400.0; }
  // The first frame a vessel created now is stepped in: the next one during a frame.
  long joining_frame() const { return in_frame ? frame + 1 : frame; }
};

}  // namespace vk::host
