// The demo's replay pages in a real browser, as a user sees them: they load with no error and
// ask for nothing outside the file, draw the run, seek to events with the HUD the timeline
// recorded, and show a deployment where the vessel is and nowhere else.
// VK_REPLAY_DIR: the folder `vesselhost demo --output` wrote; VK_REPLAY_SHOTS: where the
// screenshots are kept.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, mkdirSync, existsSync } from 'node:fs';
import { join, basename } from 'node:path';
import { launch, openPage } from './browser.mjs';

const dir = process.env.VK_REPLAY_DIR;
const shots = process.env.VK_REPLAY_SHOTS || join(dir, 'screenshots');
mkdirSync(shots, { recursive: true });

// Each mission's folder holds its page and the timeline's events.
const missions = readdirSync(dir, { withFileTypes: true })
  .filter((d) => d.isDirectory() && existsSync(join(dir, d.name, 'replay.html')))
  .map((d) => ({
    name: d.name,
    page: join(dir, d.name, 'replay.html'),
    events: readFileSync(join(dir, d.name, 'events.jsonl'), 'utf8')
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

test('there is a replay page for every demo mission', () => {
  assert.ok(missions.length >= 5, `pages found in ${dir}: ${missions.map((m) => m.name)}`);
});

for (const mission of missions) {
  test(`${mission.name}: the page loads, draws, seeks and shows deployments`, async (t) => {
    const { page, problems } = await openPage(browser, mission.page);
    try {
      await t.test('loads with no error and no request leaving the file', () => {
        assert.deepEqual(problems, []);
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
        const focus = await page.evaluate(() => window.replay.state.focus.name);
        const huds = mission.events.filter((e) => e.type === 'hud' && e.vessel === focus);
        const candidates = mission.events
          .map((e, i) => ({ e, i }))
          .filter(({ e }) => e.type !== 'hud' && huds.some((h) => h.t <= e.t));
        assert.ok(candidates.length > 0, 'an event after the first HUD of the focus vessel');
        for (const { e } of [candidates[0], candidates[Math.floor(candidates.length / 2)], candidates.at(-1)]) {
          const index = await page.evaluate((ev) => window.replay.record.events.findIndex(
            (x) => x.t === ev.t && x.type === ev.type && x.vessel === ev.vessel), e);
          assert.ok(index >= 0, `event ${e.type} at ${e.t} is in the page`);
          await page.click(`#events li[data-index="${index}"]`);
          const shown = await page.evaluate(() => ({
            current: [...document.querySelectorAll('#events li.current')].map((li) => Number(li.dataset.index)),
            hud: [...document.querySelectorAll('#hud .hud-row')].map((s) => s.textContent),
            t: window.replay.state.t,
          }));
          assert.deepEqual(shown.current, [index]);
          assert.equal(shown.t, e.t);
          const recorded = huds.filter((h) => h.t <= e.t).at(-1);
          assert.deepEqual(shown.hud, recorded.rows.map((r) => r.text), `HUD at ${e.t} s`);
        }
      });

      // A deployment: an animation of a vessel from its start to its stop.
      const start = mission.events.find((e) => e.type === 'animation_start');
      const stop = start && mission.events.find((e) => e.type === 'animation_stop' && e.vessel === start.vessel &&
        e.animation === start.animation && e.t > start.t);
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
