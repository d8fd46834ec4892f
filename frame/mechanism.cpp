#include "frame/mechanism.h"

namespace vk {

void toggle(MechanismState &state) {
  state = (state == Stowed || state == Stowing) ? Deploying : Stowing;
}

void step(const VESSEL &vessel, MechanismState &state, double &pos, UINT anim, double rate,
          double dt) {
  if (state < Stowing) return;
  const double d = rate * dt;
  if (state == Stowing) {
    if (pos > 0) {
      pos -= d;
      if (pos < 0) pos = 0;
    } else {
      state = Stowed;
    }
  } else {
    if (pos < 1) {
      pos += d;
      if (pos > 1) pos = 1;
    } else {
      state = Deployed;
    }
  }
  // Also in the frame that ends the motion, so the animation always shows the position.
  vessel.SetAnimation(anim, pos);
}

}  // namespace vk
