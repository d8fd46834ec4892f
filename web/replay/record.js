// The run's record embedded in the page, and what it says at a given time.

// The last index i with times[i] <= t, or -1 when t comes before them all.
export function indexAt(times, t) {
  let lo = 0, hi = times.length - 1, found = -1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (times[mid] <= t) { found = mid; lo = mid + 1; } else hi = mid - 1;
  }
  return found;
}

export function readRecord(doc) {
  const record = JSON.parse(doc.getElementById('replay-record').textContent);
  const base64 = doc.getElementById('replay-scene').textContent.trim();
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  record.scene = bytes.buffer;
  record.eventTimes = record.events.map((e) => e.t);
  for (const v of record.vessels) {
    v.hudTimes = v.hud.map((h) => h.t);
  }
  return record;
}

// The index of the event to highlight at time t: the last that has happened.
export function currentEvent(record, t) {
  return indexAt(record.eventTimes, t + 1e-9);
}

// The HUD rows a vessel showed at time t (the last drawing at or before t).
export function hudAt(vessel, t) {
  const i = indexAt(vessel.hudTimes, t + 1e-9);
  return i < 0 ? [] : vessel.hud[i].rows;
}
