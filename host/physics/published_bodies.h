// The bodies whose motion comes from the published models (host/physics/almanac.h): their
// names in system files, and their state asked every frame. The Windows build has no models
// (Debian builds ERFA for Linux only): there have_published_bodies() is false and a system
// file's ephemeris bodies keep their circular kind.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "host/physics/body.h"

namespace vk::host {

bool have_published_bodies();

// The source a system file's "Ephemeris NAME" line names (Sun, Mercury, ..., Neptune, Moon).
std::optional<Source> source_named(std::string_view name);
const char *source_name(Source source);

// One body's published path relative to the Sun, in the global frame, and for the Earth its
// axes, asked often by one thread (each caller keeps its own, as the models' caches are not
// shared).
class PublishedBody {
 public:
  explicit PublishedBody(Source source);
  ~PublishedBody();
  Source source() const { return source_; }
  // The body on the date (UTC): its position, velocity and acceleration when moving, and for
  // the Earth its orientation.
  void at(double mjd, bool moving, BodyMotion &out) const;

 private:
  struct Models;
  Source source_;
  std::unique_ptr<Models> models_;
};

}  // namespace vk::host
