// Altitude and speed of the focus vessel over the run, with a cursor at the current time.
// The chart spans the time in which the vessel moves (the record's `moving`) unless the whole
// run is asked for; each value axis spans what varies, at least a thousandth of the values'
// size, so that rounding noise stays flat; each axis is as wide as its longest tick label.
import uPlot from 'uplot';

// The least span of a value axis, as a share of the largest size its values have (and at
// least of 1 unit), as the host's plots have it.
const LEAST_SHARE = 1e-3;

export function valueRange(min, max) {
  if (!Number.isFinite(min) || !Number.isFinite(max)) return [0, 1];
  let lo = min, hi = max;
  const least = LEAST_SHARE * Math.max(Math.abs(lo), Math.abs(hi), 1);
  if (!(hi - lo >= least)) {
    const mid = (lo + hi) / 2;
    lo = mid - least / 2;
    hi = mid + least / 2;
  }
  const pad = (hi - lo) * 0.05;
  return [lo - pad, hi + pad];
}

// Metres (or metres per second) below 10 km (10 km/s), kilometres above.
function unitFor(values, small, large) {
  const top = values.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
  return top >= 10000 ? { scale: 1000, name: large } : { scale: 1, name: small };
}

// An axis as wide as its longest tick label, the tick and the gap.
function fitLabels(self, values, axisIndex, cycle) {
  const axis = self.axes[axisIndex];
  if (cycle > 1) return axis._size;
  let size = axis.ticks.size + axis.gap;
  const longest = (values ?? []).reduce((a, v) => (String(v).length > a.length ? String(v) : a), '');
  if (longest) {
    self.ctx.font = axis.font[0];
    size += self.ctx.measureText(longest).width / devicePixelRatio;
  }
  return Math.ceil(size) + 4;
}

export class Chart {
  constructor(element) {
    this.element = element;
    this.plot = null;
    this.cursorTime = 0;
    this.wholeRun = false;
  }

  show(vessel, width, height, record) {
    if (this.plot) this.plot.destroy();
    const s = vessel.series;
    const alt = unitFor(s.altitude, 'm', 'km');
    const speed = unitFor(s.speed, 'm/s', 'km/s');
    const span = this.wholeRun || !vessel.moving ? [record.start, record.end] : vessel.moving;
    const cursorPlugin = {
      hooks: {
        draw: (u) => {
          // Outside the time charted, no cursor.
          if (this.cursorTime < u.scales.x.min || this.cursorTime > u.scales.x.max) return;
          const x = u.valToPos(this.cursorTime, 'x', true);
          const ctx = u.ctx;
          ctx.save();
          ctx.strokeStyle = '#ffcc33';
          ctx.lineWidth = 2;
          ctx.beginPath();
          ctx.moveTo(x, u.bbox.top);
          ctx.lineTo(x, u.bbox.top + u.bbox.height);
          ctx.stroke();
          ctx.restore();
        },
      },
    };
    // The values within the time shown decide the value axes.
    const shown = (u, min, max, scale) => {
      const [t0, t1] = span;
      const series = scale === 'alt' ? u.data[1] : u.data[2];
      let lo = Infinity, hi = -Infinity;
      for (let i = 0; i < u.data[0].length; ++i) {
        const t = u.data[0][i];
        if (t < t0 || t > t1) continue;
        lo = Math.min(lo, series[i]);
        hi = Math.max(hi, series[i]);
      }
      return valueRange(lo === Infinity ? min : lo, hi === -Infinity ? max : hi);
    };
    this.plot = new uPlot(
      {
        width,
        height,
        title: `${vessel.name}: altitude and speed`,
        cursor: { show: false },
        legend: { show: true, live: false },
        scales: {
          x: { time: false, range: () => [span[0], Math.max(span[1], span[0] + 1e-3)] },
          alt: { range: (u, min, max) => shown(u, min, max, 'alt') },
          speed: { range: (u, min, max) => shown(u, min, max, 'speed') },
        },
        axes: [
          { label: 'simulation time (s)', stroke: '#ccc', grid: { stroke: '#333' } },
          { label: `altitude (${alt.name})`, scale: 'alt', stroke: '#6cf', grid: { stroke: '#333' }, size: fitLabels },
          { label: `speed (${speed.name})`, scale: 'speed', side: 1, stroke: '#f96', grid: { show: false }, size: fitLabels },
        ],
        series: [
          {},
          { label: `altitude (${alt.name})`, scale: 'alt', stroke: '#6cf', width: 2 },
          { label: `ground speed (${speed.name})`, scale: 'speed', stroke: '#f96', width: 2 },
        ],
        plugins: [cursorPlugin],
      },
      [s.t, s.altitude.map((a) => a / alt.scale), s.speed.map((v) => v / speed.scale)],
      this.element,
    );
  }

  setTime(t) {
    this.cursorTime = t;
    if (this.plot) this.plot.redraw(false, false);
  }
}
