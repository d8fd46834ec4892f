// The demo's replay pages in a real browser, as a user sees them: they load with no error and
// ask for nothing outside the file, list the run's vessels and events, draw the run, seek to
// events with the HUD the timeline recorded, and show a deployment where the vessel is and
// nowhere else. Beside them is the page of a run whose names would end or open a script
// element.
// VK_REPLAY_DIR: the folder `vesselhost demo --output` wrote; VK_REPLAY_SHOTS: where the
// screenshots are kept.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage } from './browser.mjs';

const dir = process.env.VK_REPLAY_DIR;
const shots = process.env.VK_REPLAY_SHOTS || join(dir, 'screenshots');
mkdirSync(shots, { recursive: true });

// Each mission's page, MISSION-replay.html, beside the timeline's events, MISSION-events.jsonl.
const missions = readdirSync(dir)
  .filter((f) => f.endsWith('-replay.html'))
  .map((f) => f.slice(0, -'-replay.html'.length))
  .map((name) => ({
    name,
    page: join(dir, `${name}-replay.html`),
    events: readFileSync(join(dir, `${name}-events.jsonl`), 'utf8')
      .split('\n')
      .filter((l) => l.trim())
      .map((l) => JSON.parse(l)),
  }));

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// The canvas's pixels, for comparing two moments in the page.
async function canvasPixels(page) {
  return page.evaluate(() => {
    const c = document.getElementById('view');
    const copy = document.createElement('canvas');
    copy.width = c.width;
    copy.height = c.height;
    const ctx = copy.getContext('2d');
    ctx.drawImage(c, 0, 0);
    const data = ctx.getImageData(0, 0, c.width, c.height).data;
    let bin = '';
    for (let i = 0; i < data.length; i += 4) bin += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return { width: c.width, height: c.height, scale: c.width / c.clientWidth, rgb: btoa(bin) };
  });
}

test('there is a replay page for every demo mission and the hostile run', () => {
  assert.ok(missions.length >= 6, `pages found in ${dir}: ${missions.map((m) => m.name)}`);
  assert.ok(missions.some((m) => m.events.some((e) => e.vessel === '<!--<script>')), 'the hostile run');
});

for (const mission of missions) {
  test(`${mission.name}: the page loads, draws, seeks and shows deployments`, async (t) => {
    const { page, problems } = await openPage(browser, mission.page);
    try {
      await t.test('loads with no error and no request leaving the file', () => {
        assert.deepEqual(problems, []);
      });

      await t.test('holds its record once and lists every vessel and event of the run', async () => {
        // The page's title is the mission's (a run's: its file's name), as written, whatever
        // that holds.
        const shown = await page.evaluate(() => ({
          title: document.title,
          records: document.querySelectorAll('script#replay-record').length,
          vessels: [...document.querySelectorAll('#vessels option')].map((o) => o.value),
          events: [...document.querySelectorAll('#events li')].map((li) => li.textContent),
        }));
        assert.ok(shown.title.startsWith(`${mission.name}`), shown.title);
        assert.equal(shown.records, 1);
        const created = [...new Set(mission.events.filter((e) => e.type === 'created').map((e) => e.vessel))];
        assert.ok(created.length > 0, 'the events file names the vessels created');
        assert.deepEqual(created.filter((name) => !shown.vessels.includes(name)), []);
        for (const name of created)
          assert.ok(shown.events.some((text) => text.includes(`${name}: `)), `no event of ${name} is listed`);
      });

      await t.test('the canvas is not blank', async () => {
        const px = await canvasPixels(page);
        const rgb = Buffer.from(px.rgb, 'base64');
        const background = [rgb[0], rgb[1], rgb[2]];
        let other = 0;
        for (let i = 0; i < rgb.length; i += 3)
          if (Math.abs(rgb[i] - background[0]) + Math.abs(rgb[i + 1] - background[1]) + Math.abs(rgb[i + 2] - background[2]) > 30) ++other;
        assert.ok(other / (rgb.length / 3) > 0.01, `only ${other} pixels differ from the background`);
        await page.screenshot({ path: join(shots, `${mission.name}-start.png`) });
      });

      await t.test('seeking to an event highlights it and shows the HUD the timeline recorded', async () => {
        // The timeline records the focus vessel's HUD whenever it changes: at an event, the
        // page focused on that vessel shows the rows of the last such record.
        const huds = mission.events.filter((e) => e.type === 'hud');
        const candidates = mission.events.filter((e) => e.type !== 'hud' && huds.some((h) => h.t <= e.t));
        if (huds.length === 0) {
          const rows = await page.evaluate(() => document.querySelectorAll('#hud .hud-row').length);
          assert.equal(rows, 0, 'no vessel of this mission draws a HUD');
          return;
        }
        assert.ok(candidates.length > 0, 'an event after the first HUD');
        for (const e of [candidates[0], candidates[Math.floor(candidates.length / 2)], candidates.at(-1)]) {
          const recorded = huds.filter((h) => h.t <= e.t + 1e-6).at(-1);
          await page.evaluate((name) => window.replay.setFocus(name), recorded.vessel);
          const index = await page.evaluate((ev) => window.replay.record.events.findIndex(
            (x) => Math.abs(x.t - ev.t) < 1e-6 && x.type === ev.type && x.vessel === ev.vessel), e);
          assert.ok(index >= 0, `event ${e.type} of ${e.vessel} at ${e.t} s is in the page`);
          await page.click(`#events li[data-index="${index}"]`);
          const shown = await page.evaluate(() => ({
            current: [...document.querySelectorAll('#events li.current')].map((li) => Number(li.dataset.index)),
            hud: [...document.querySelectorAll('#hud .hud-row')].map((s) => s.textContent),
            t: window.replay.state.t,
          }));
          assert.deepEqual(shown.current, [index]);
          assert.ok(Math.abs(shown.t - e.t) < 1e-6, `the page is at ${shown.t} s, not ${e.t} s`);
          assert.deepEqual(shown.hud, recorded.rows.map((r) => r.text), `${recorded.vessel}'s HUD at ${e.t} s`);
        }
      });

      await t.test('no HUD is shown before the host draws one', async () => {
        // The host draws a HUD once a frame has been flown, as the simulator does.
        const { huds, start } = await page.evaluate(() => ({
          huds: window.replay.record.vessels.map((v) => ({ name: v.name, hud: v.hud })), start: window.replay.record.start }));
        for (const v of huds)
          for (const h of v.hud) {
            assert.ok(h.t > start, `${v.name}'s HUD at ${h.t} s, before the first frame`);
            for (const r of h.rows) assert.doesNotMatch(r.text, /\b(inf|nan)\b/i, `${v.name}'s HUD at ${h.t} s`);
          }
        for (const v of huds) {
          await page.evaluate((name) => window.replay.setFocus(name), v.name);
          await page.evaluate(() => window.replay.seek(window.replay.record.start));
          const rows = await page.evaluate(() => document.querySelectorAll('#hud .hud-row').length);
          assert.equal(rows, 0, `${v.name}'s HUD at the start`);
        }
      });

      await t.test('the chart spans the time its vessel moves, its labels distinct and whole', async () => {
        for (const v of await page.evaluate(() => window.replay.record.vessels.map((x) => x.name))) {
          await page.evaluate((name) => window.replay.setFocus(name), v);
          const c = await page.evaluate(() => {
            const u = window.replay.chart.plot, vessel = window.replay.state.focus;
            const ctx = u.ctx;
            const axes = u.axes.slice(1).map((a) => {
              ctx.font = a.font[0];
              return { size: a._size, values: a._values.map(String),
                widest: Math.max(...a._values.map((l) => ctx.measureText(String(l)).width / devicePixelRatio)) };
            });
            return { x: [u.scales.x.min, u.scales.x.max], moving: vessel.moving, record: [window.replay.record.start, window.replay.record.end],
              y: ['alt', 'speed'].map((k) => [u.scales[k].min, u.scales[k].max]), axes };
          });
          assert.ok(Math.abs(c.x[0] - c.moving[0]) < 1e-6 && Math.abs(c.x[1] - c.moving[1]) < 1e-6,
            `${v}: the chart spans ${c.x}, not the moving time ${c.moving}`);
          for (const [lo, hi] of c.y) assert.ok(hi - lo >= 1e-3 * Math.max(Math.abs(lo), Math.abs(hi), 1) * 0.999, `${v}: an axis spans ${lo} to ${hi}`);
          for (const a of c.axes) {
            assert.equal(new Set(a.values).size, a.values.length, `${v}: labels ${a.values} repeat`);
            assert.ok(a.widest <= a.size, `${v}: a label ${a.widest} wide on an axis ${a.size} wide`);
          }
        }
        // Asked for, the whole run.
        await page.click('#whole-run');
        const whole = await page.evaluate(() => [window.replay.chart.plot.scales.x.min, window.replay.chart.plot.scales.x.max,
          window.replay.record.start, window.replay.record.end]);
        assert.deepEqual(whole.slice(0, 2), whole.slice(2));
        await page.click('#whole-run');
        await page.screenshot({ path: join(shots, `${mission.name}-chart.png`) });
      });

      // A deployment: an animation of a vessel from its start to its stop.
      const stopOf = (start) => mission.events.find((e) => e.type === 'animation_stop' &&
        e.vessel === start.vessel && e.animation === start.animation && e.t > start.t);
      const start = mission.events.find((e) => e.type === 'animation_start' && stopOf(e));
      const stop = start && stopOf(start);
      await t.test('a deployment changes the vessel and nothing else', { skip: !stop && 'no deployment in this mission' }, async () => {
        await page.evaluate((name) => window.replay.setFocus(name), start.vessel);
        await page.evaluate((time) => window.replay.seek(time), start.t - 0.01);
        const before = await canvasPixels(page);
        await page.screenshot({ path: join(shots, `${mission.name}-before-deployment.png`) });
        await page.evaluate((time) => window.replay.seek(time), stop.t + 0.01);
        const after = await canvasPixels(page);
        const rect = await page.evaluate(() => window.replay.view.focusRect());
        await page.screenshot({ path: join(shots, `${mission.name}-after-deployment.png`) });
        const a = Buffer.from(before.rgb, 'base64'), b = Buffer.from(after.rgb, 'base64');
        const s = before.scale, pad = 0.1 * Math.max(rect.x1 - rect.x0, rect.y1 - rect.y0);
        let inside = 0, outside = 0, outsideTotal = 0;
        for (let y = 0; y < before.height; ++y)
          for (let x = 0; x < before.width; ++x) {
            const i = 3 * (y * before.width + x);
            const differs = Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]) > 30;
            const X = x / s, Y = y / s;
            const within = X >= rect.x0 - pad && X <= rect.x1 + pad && Y >= rect.y0 - pad && Y <= rect.y1 + pad;
            if (within) inside += differs;
            else { outsideTotal += 1; outside += differs; }
          }
        assert.ok(inside > 0, 'the vessel looks different after its deployment');
        assert.ok(outside / Math.max(1, outsideTotal) < 0.02, `${outside} of ${outsideTotal} pixels changed outside the vessel`);
      });
    } finally {
      await page.close();
    }
  });
}
