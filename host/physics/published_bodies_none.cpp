// A build without the published models: system files' ephemeris bodies keep their circular
// kind, and nothing asks for a published body.
#include "host/physics/published_bodies.h"

namespace vk::host {

bool have_published_bodies() {
  return false;
}

struct PublishedBody::Models {};

PublishedBody::PublishedBody(Source source) : source_(source) {}
PublishedBody::~PublishedBody() = default;

void PublishedBody::at(double, bool, BodyMotion &) const {}

}  // namespace vk::host
