// The names of the published bodies in system files.
#include "host/physics/published_bodies.h"

namespace vk::host {

namespace {

struct Named {
  Source source;
  const char *name;
};
// Both look-ups scan this one table, so a source's name is read and written alike.
constexpr Named kSources[] = {
    {Source::Sun, "Sun"},         {Source::Mercury, "Mercury"}, {Source::Venus, "Venus"},
    {Source::Earth, "Earth"},     {Source::Moon, "Moon"},       {Source::Mars, "Mars"},
    {Source::Jupiter, "Jupiter"}, {Source::Saturn, "Saturn"},   {Source::Uranus, "Uranus"},
    {Source::Neptune, "Neptune"},
};

}  // namespace

// The match is exact, case included: "Moon" gives Source::Moon, "moon" gives nullopt.
std::optional<Source> source_named(std::string_view name) {
  for (const Named &n : kSources)
    if (name == n.name) return n.source;
  return std::nullopt;
}

// A source without a row gives "None", which source_named does not accept back.
const char *source_name(Source source) {
  for (const Named &n : kSources)
    if (source == n.source) return n.name;
  return "None";
}

}  // namespace vk::host
