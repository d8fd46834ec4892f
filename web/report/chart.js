// Small SVG charts: a frame with axes, round ticks and titles, and scales to draw into it.
const NS = 'http://www.w3.org/2000/svg';

export function element(name, attributes = {}, parent = null) {
  const e = document.createElementNS(NS, name);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
  if (parent) parent.appendChild(e);
  return e;
}

export function label(parent, x, y, text, attributes = {}) {
  const t = element('text', { x, y, ...attributes }, parent);
  t.textContent = text;
  return t;
}

// Six significant digits, in exponent form when very large or small.
export function format(v) {
  if (v === 0) return '0';
  const a = Math.abs(v);
  if (a >= 1e7 || a < 1e-4) return v.toExponential(5);
  return Number(v.toPrecision(6)).toString();
}

// The range with a margin, never empty.
export function padded(lo, hi, margin = 0.05) {
  if (!(hi - lo > 1e-12 * Math.max(1, Math.abs(hi)))) {
    const half = Math.max(Math.abs(hi) * 0.01, 0.5);
    return [lo - half, hi + half];
  }
  const pad = (hi - lo) * margin;
  return [lo - pad, hi + pad];
}

function ticks(lo, hi, log) {
  const out = [];
  if (log) {
    for (let d = 10 ** Math.ceil(Math.log10(lo) - 1e-9); d <= hi * (1 + 1e-9); d *= 10)
      for (const m of [1, 2, 5]) if (d * m >= lo && d * m <= hi) out.push(d * m);
    return out;
  }
  const raw = (hi - lo) / 6, p = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 5, 10].map((k) => k * p).find((s) => s >= raw);
  for (let v = Math.ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step)
    out.push(Math.abs(v) < step * 1e-9 ? 0 : v);
  return out;
}

// A chart of the given size: x and y map values to pixels inside the frame.
export function chart({ width = 640, height = 400, title, x, y, xTitle, yTitle, id }) {
  const left = 70, right = 16, top = 34, bottom = 48;
  const svg = element('svg', { class: 'chart', width, height, viewBox: `0 0 ${width} ${height}` });
  if (id) svg.id = id;
  const map = (axis, p0, p1) => (v) =>
    axis.log
      ? p0 + (Math.log(v / axis.lo) / Math.log(axis.hi / axis.lo)) * (p1 - p0)
      : p0 + ((v - axis.lo) / (axis.hi - axis.lo)) * (p1 - p0);
  const mx = map(x, left, width - right), my = map(y, height - bottom, top);
  const grid = element('g', { class: 'grid' }, svg);
  for (const v of ticks(x.lo, x.hi, x.log)) {
    element('line', { x1: mx(v), x2: mx(v), y1: top, y2: height - bottom }, grid);
    label(svg, mx(v), height - bottom + 16, format(v), { 'text-anchor': 'middle' });
  }
  for (const v of ticks(y.lo, y.hi, y.log)) {
    element('line', { x1: left, x2: width - right, y1: my(v), y2: my(v) }, grid);
    label(svg, left - 6, my(v) + 4, format(v), { 'text-anchor': 'end' });
  }
  element('rect', { class: 'frame', x: left, y: top, width: width - left - right, height: height - top - bottom }, svg);
  const clipId = `clip-${Math.random().toString(36).slice(2)}`;
  const clip = element('clipPath', { id: clipId }, element('defs', {}, svg));
  element('rect', { x: left, y: top, width: width - left - right, height: height - top - bottom }, clip);
  const plot = element('g', { 'clip-path': `url(#${clipId})` }, svg);
  label(svg, width / 2, 20, title, { class: 'title', 'text-anchor': 'middle' });
  label(svg, (left + width - right) / 2, height - 10, xTitle, { 'text-anchor': 'middle' });
  const yl = label(svg, 16, (top + height - bottom) / 2, yTitle, { 'text-anchor': 'middle' });
  yl.setAttribute('transform', `rotate(-90 16 ${(top + height - bottom) / 2})`);
  return { svg, plot, mx, my, left, top, width, height };
}

// A polyline's path data through [x, y] pairs.
export function path(points, mx, my) {
  return points.map(([x, y], i) => `${i ? 'L' : 'M'}${mx(x).toFixed(2)},${my(y).toFixed(2)}`).join('');
}
