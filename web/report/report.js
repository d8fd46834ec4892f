// The campaign report page: every figure comes computed in the record embedded in the page;
// the page only lays them out as tables and SVG charts.
import { chart, element, label, format, padded, path } from './chart.js';

const $ = (id) => document.getElementById(id);
const RING_COLOURS = ['#cc261a', '#e6731a', '#d9a61a'];
const MEAN_COLOUR = '#1f59bf', P99_COLOUR = '#bf338c';
const percent = (share) => `${(share * 100).toFixed(1)} %`;

function table(parent, headings, rows) {
  const t = document.createElement('table');
  const head = t.createTHead().insertRow();
  for (const h of headings) {
    const th = document.createElement('th');
    th.textContent = h;
    head.appendChild(th);
  }
  const body = t.createTBody();
  for (const row of rows) {
    const tr = body.insertRow();
    for (const cell of row) {
      const td = tr.insertCell();
      if (cell instanceof Node) td.appendChild(cell);
      else td.textContent = cell;
    }
  }
  parent.appendChild(t);
  return t;
}

function none(parent, text) {
  const p = document.createElement('p');
  p.className = 'none';
  p.textContent = text;
  parent.appendChild(p);
}

function counts(record) {
  const parts = Object.entries(record.statuses).map(([s, n]) => `${n} ${s}`);
  $('counts').textContent = `${record.total} runs: ${parts.join(', ')}`;
}

// Equal ground scale: a degree of longitude is cos(latitude) of a degree of latitude.
function footprint(record) {
  const f = record.footprint;
  if (!f) {
    none($('footprint'), 'No landing points: the campaign has no longitude and latitude metrics of ok runs.');
    return;
  }
  const all = [...f.points, ...f.rings.flatMap((r) => r.outline)];
  let [xlo, xhi] = padded(Math.min(...all.map((p) => p[0])), Math.max(...all.map((p) => p[0])), 0.08);
  let [ylo, yhi] = padded(Math.min(...all.map((p) => p[1])), Math.max(...all.map((p) => p[1])), 0.08);
  const width = 760, height = 560, pw = width - 86, ph = height - 82;
  const squash = Math.max(Math.cos((f.mean[1] * Math.PI) / 180), 0.05);
  const perX = ((xhi - xlo) * squash) / pw, perY = (yhi - ylo) / ph;
  if (perX < perY) {
    const grow = ((perY * pw) / squash - (xhi - xlo)) / 2;
    xlo -= grow; xhi += grow;
  } else {
    const grow = (perX * ph - (yhi - ylo)) / 2;
    ylo -= grow; yhi += grow;
  }
  const c = chart({
    width, height, id: 'footprint-chart',
    title: `Landing footprint${f.body ? ' on ' + f.body : ''} (${f.points.length} runs)`,
    x: { lo: xlo, hi: xhi }, y: { lo: ylo, hi: yhi },
    xTitle: `${f.longitude} (deg)`, yTitle: `${f.latitude} (deg)`,
  });
  f.points.forEach(([x, y], i) => {
    const dot = element('circle', { class: 'point', cx: c.mx(x), cy: c.my(y), r: 2.5 }, c.plot);
    element('title', {}, dot).textContent = `run ${f.runs[i]}: ${format(x)}, ${format(y)}`;
  });
  f.rings.forEach((r, i) => {
    element('path', {
      class: 'ring', 'data-k': r.k, stroke: RING_COLOURS[i % 3],
      d: path(r.outline, c.mx, c.my) + 'Z',
    }, c.plot);
  });
  const box = element('g', { class: 'legend' }, c.svg);
  element('rect', { class: 'legend-box', x: c.left + 8, y: c.top + 8, width: 410, height: 22 * f.rings.length + 10 }, box);
  f.rings.forEach((r, i) => {
    const y = c.top + 26 + 22 * i;
    element('rect', { x: c.left + 16, y: y - 9, width: 20, height: 10, fill: RING_COLOURS[i % 3] }, box);
    label(box, c.left + 44, y,
      `${r.k} sigma: holds ${percent(r.normalShare)} of a normal, ${percent(r.share)} of runs inside`,
      { class: 'ring-label', 'data-k': r.k });
  });
  $('footprint').appendChild(c.svg);
}

function metrics(record) {
  if (!record.metrics.length) {
    none($('metrics'), 'No metrics of ok runs yet.');
    return;
  }
  const keys = ['count', 'min', 'p1', 'p5', 'p50', 'p95', 'p99', 'max', 'mean', 'sd'];
  // A condition's metric is 1 in the runs it held in: its share of runs says it plainly.
  table($('metrics'),
    ['metric', 'runs', 'min', '1st', '5th', '50th', '95th', '99th', 'max', 'mean', 'std. dev.', 'held in'],
    record.metrics.map((m) => [m.name, ...keys.map((k) => (k === 'count' ? String(m.summary[k]) : format(m.summary[k]))),
      m.share === null ? '' : `${percent(m.share)} of runs`]),
  ).id = 'metrics-table';
}

function failed(record) {
  if (!record.failed.length) {
    none($('failed'), record.pending ? `None so far; ${record.pending} runs pending.` : 'None: every run ended ok.');
    return;
  }
  table($('failed'), ['run', 'status', 'detail', 'fly it again', 'end of its standard error'],
    record.failed.map((f) => {
      const code = document.createElement('code');
      code.textContent = f.command;
      const tail = document.createElement('pre');
      tail.className = 'tail';
      tail.textContent = f.error;
      return [String(f.index), f.status, f.detail, code, tail];
    }),
  ).id = 'failed-table';
}

function convergence(record) {
  if (!record.convergence.length) {
    none($('convergence'), 'No metrics of ok runs yet.');
    return;
  }
  for (const m of record.convergence) {
    const all = [...m.mean, ...m.p99];
    const [lo, hi] = padded(Math.min(...all.map((p) => p[2])), Math.max(...all.map((p) => p[3])));
    const n1 = m.mean[m.mean.length - 1][0];
    const c = chart({
      width: 600,
      title: `${m.name}: mean and 99th percentile`,
      x: { lo: Math.max(Math.min(m.mean[0][0], n1 / 2), 1), hi: Math.max(n1, 2), log: true },
      y: { lo, hi }, xTitle: 'runs', yTitle: m.name,
    });
    c.svg.classList.add('convergence');
    for (const [series, colour, name] of [[m.mean, MEAN_COLOUR, 'mean'], [m.p99, P99_COLOUR, '99th percentile']]) {
      const band = [...series.map((p) => [p[0], p[3]]), ...series.map((p) => [p[0], p[2]]).reverse()];
      element('path', { d: path(band, c.mx, c.my) + 'Z', fill: colour, 'fill-opacity': 0.18 }, c.plot);
      element('path', { d: path(series.map((p) => [p[0], p[1]]), c.mx, c.my), stroke: colour, 'stroke-width': 2, fill: 'none', class: `estimate ${name === 'mean' ? 'mean' : 'p99'}` }, c.plot);
    }
    element('rect', { class: 'legend-box', x: c.left + 6, y: c.top + 6, width: 300, height: 42 }, c.svg);
    [['mean', MEAN_COLOUR], ['99th percentile', P99_COLOUR]].forEach(([name, colour], i) => {
      const y = c.top + 18 + 18 * i;
      element('rect', { x: c.left + 12, y: y - 9, width: 18, height: 10, fill: colour }, c.svg);
      label(c.svg, c.left + 36, y, `${name}, with its 95 % bootstrap interval`);
    });
    $('convergence').appendChild(c.svg);
  }
}

function altitude(record) {
  if (!record.tracks.length) {
    none($('altitude'), 'No telemetry kept: ask the campaign to keep it for this chart.');
    return;
  }
  const t1 = Math.max(...record.tracks.map((t) => t.t[t.t.length - 1]));
  let a0 = Infinity, a1 = -Infinity;
  for (const t of record.tracks) for (const a of t.altitude) { a0 = Math.min(a0, a / 1000); a1 = Math.max(a1, a / 1000); }
  const [alo, ahi] = padded(Math.min(a0, 0), a1);
  const [tlo, thi] = padded(0, t1, 0.02);
  const c = chart({
    width: 900, height: 460, id: 'altitude-chart',
    title: `Altitude over time (${record.tracks.length} runs)`,
    x: { lo: tlo, hi: thi }, y: { lo: alo, hi: ahi }, xTitle: 'time (s)', yTitle: 'altitude (km)',
  });
  const opacity = Math.min(Math.max(6 / record.tracks.length, 0.04), 0.9);
  for (const t of record.tracks) {
    const line = element('path', {
      class: 'track', 'stroke-opacity': opacity,
      d: path(t.t.map((s, i) => [s, t.altitude[i] / 1000]), c.mx, c.my),
    }, c.plot);
    element('title', {}, line).textContent = `run ${t.run} (${t.vessel})`;
  }
  $('altitude').appendChild(c.svg);
}

function drawn(record) {
  if (!record.drawn.length) {
    none($('drawn'), 'No drawn values: the campaign disperses nothing.');
    return;
  }
  for (const d of record.drawn) {
    const end = d.lo + d.width * d.counts.length;
    const [xlo, xhi] = padded(d.lo, end, 0.03);
    const most = Math.max(...d.counts);
    const c = chart({
      width: 420, height: 300, title: d.name,
      x: { lo: xlo, hi: xhi }, y: { lo: 0, hi: most * 1.08 + 1e-9 }, xTitle: d.name, yTitle: 'runs',
    });
    c.svg.classList.add('histogram');
    d.counts.forEach((n, i) => {
      const left = c.mx(d.lo + d.width * i), right = c.mx(d.lo + d.width * (i + 1));
      const bar = element('rect', { class: 'bar', x: left + 0.5, y: c.my(n), width: Math.max(right - left - 1, 1), height: c.my(0) - c.my(n), 'data-count': n }, c.plot);
      element('title', {}, bar).textContent = `${format(d.lo + d.width * i)} to ${format(d.lo + d.width * (i + 1))}: ${n} runs`;
    });
    $('drawn').appendChild(c.svg);
  }
}

function main() {
  const record = JSON.parse($('report-record').textContent);
  counts(record);
  footprint(record);
  metrics(record);
  failed(record);
  convergence(record);
  altitude(record);
  drawn(record);
}

try {
  main();
  document.body.dataset.ready = 'true';
} catch (e) {
  $('error').textContent = `The report could not be shown: ${e.message}`;
  document.body.dataset.ready = `error: ${e.message}`;
}
