// Lists that their entries join at start-up, each from the file that defines it (a command, a
// validator check, a demo mission), so that adding an entry edits no list. An entry joins at
// namespace scope with its place:
//   const Registration<Check> kHud{80, {"hud", "what it checks", check_hud}};
// and the list reads in the order of the places, entries of one place in the order they
// joined.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace vk::host {

template <class Entry>
class PlacedList {
 public:
  void add(int place, Entry entry) {
    auto at = std::upper_bound(places_.begin(), places_.end(), place);
    entries_.insert(entries_.begin() + (at - places_.begin()), std::move(entry));
    places_.insert(at, place);
  }
  const std::vector<Entry> &entries() const { return entries_; }

 private:
  std::vector<int> places_;  // ascending, index by index with entries_
  std::vector<Entry> entries_;
};

// The one list of each kind of entry, made on first use so that an entry joining from any
// file finds it.
template <class Entry>
PlacedList<Entry> &registered() {
  static PlacedList<Entry> list;
  return list;
}

template <class Entry>
struct Registration {
  Registration(int place, Entry entry) { registered<Entry>().add(place, std::move(entry)); }
};

}  // namespace vk::host
