// A campaign's report page in a real browser, as an analyst sees it: it loads with no error
// and asks for nothing outside the file, and shows what the record holds: the footprint with
// its three sigma ellipses labelled with the normal's shares and the runs' own, the metric
// table, the failed runs with the commands that fly them again, the convergence charts, the
// altitude of every run and the histograms of the drawn values.
// VK_REPORT_PAGE: the report.html `campaign report` wrote; VK_REPORT_SHOTS: where the
// screenshots are kept.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage } from '../replay/browser.mjs';

const file = process.env.VK_REPORT_PAGE;
const shots = process.env.VK_REPORT_SHOTS;
mkdirSync(shots, { recursive: true });
const html = readFileSync(file, 'utf8');
const record = JSON.parse(html.match(/id="report-record">([^<]*)<\/script>/)[1]);

let browser, page, problems;
before(async () => {
  browser = await launch();
  ({ page, problems } = await openPage(browser, file, { width: 1300, height: 900 }));
});
after(async () => {
  await browser?.close();
});

test('the page loads with no error and no request leaving the file', async () => {
  assert.deepEqual(problems, []);
  await page.screenshot({ path: join(shots, 'report.png'), fullPage: true });
});

test('the footprint shows every landing and three labelled sigma ellipses', async () => {
  assert.ok(record.footprint, 'the campaign has a footprint');
  const shown = await page.evaluate(() => ({
    points: document.querySelectorAll('#footprint-chart circle.point').length,
    rings: [...document.querySelectorAll('#footprint-chart path.ring')].map((p) => p.dataset.k),
    labels: [...document.querySelectorAll('#footprint-chart text.ring-label')].map((t) => t.textContent),
  }));
  assert.equal(shown.points, record.footprint.points.length);
  assert.deepEqual(shown.rings, ['1', '2', '3']);
  const normal = ['39.3 %', '86.5 %', '98.9 %'];
  record.footprint.rings.forEach((r, i) => {
    assert.match(shown.labels[i], new RegExp(`^${r.k} sigma: holds ${normal[i]} of a normal, ${(r.share * 100).toFixed(1)} % of runs inside$`));
  });
  const chart = await page.$('#footprint-chart');
  await chart.screenshot({ path: join(shots, 'footprint.png') });
});

test('the metric table has a row per metric with its percentiles', async () => {
  const rows = await page.evaluate(() =>
    [...document.querySelectorAll('#metrics-table tbody tr')].map((r) => [...r.cells].map((c) => c.textContent)));
  assert.equal(rows.length, record.metrics.length);
  for (const [i, m] of record.metrics.entries()) {
    assert.equal(rows[i][0], m.name);
    assert.equal(rows[i][1], String(m.summary.count));
    assert.equal(Number(rows[i][5]), Number(m.summary.p50.toPrecision(6)));
    assert.equal(rows[i][11], m.share === null ? '' : `${(m.share * 100).toFixed(1)} % of runs`);
  }
  // A condition's metric shows the share of runs it held in.
  const below = record.metrics.find((m) => m.name === 'landed_north');
  assert.ok(below && below.share > 0 && below.share < 1, JSON.stringify(below));
});

test('each failed run is listed with the command that flies it again', async () => {
  const rows = await page.evaluate(() =>
    [...document.querySelectorAll('#failed-table tbody tr')].map((r) => ({
      run: r.cells[0].textContent, status: r.cells[1].textContent, command: r.cells[3].textContent,
    })));
  assert.equal(rows.length, record.failed.length);
  for (const [i, f] of record.failed.entries()) {
    assert.equal(rows[i].run, String(f.index));
    assert.equal(rows[i].status, f.status);
    assert.match(rows[i].command, new RegExp(`campaign rerun .* --run ${f.index}$`));
  }
});

test('the convergence, altitude and histogram charts are drawn', async () => {
  const shown = await page.evaluate(() => ({
    convergence: document.querySelectorAll('svg.convergence').length,
    estimates: document.querySelectorAll('svg.convergence path.estimate').length,
    tracks: document.querySelectorAll('#altitude-chart path.track').length,
    histograms: [...document.querySelectorAll('svg.histogram')].map((s) =>
      [...s.querySelectorAll('rect.bar')].reduce((n, b) => n + Number(b.dataset.count), 0)),
  }));
  assert.equal(shown.convergence, record.convergence.length);
  assert.equal(shown.estimates, 2 * record.convergence.length);
  assert.equal(record.tracks.length, record.ok, 'every ok run kept its telemetry');
  assert.equal(shown.tracks, record.tracks.length);
  assert.deepEqual(shown.histograms, record.drawn.map((d) => d.counts.reduce((a, b) => a + b, 0)));
});
