// How long the replay pages take to load in headless Chromium, and how large they are.
//   node bench/replay_page_load.mjs DIR    (DIR: the folder `vesselhost demo --output` wrote)
// Prints, per page, its size and the time from navigation until the page reports ready
// (scene parsed, first frame drawn): the median of five loads.
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage } from '../tests/replay/browser.mjs';

const dir = process.argv[2];
if (!dir) {
  console.error('usage: node bench/replay_page_load.mjs DIR');
  process.exit(2);
}
const browser = await launch();
try {
  for (const name of readdirSync(dir).filter((f) => f.endsWith('-replay.html'))) {
    const file = join(dir, name);
    const d = name.slice(0, -'-replay.html'.length);
    const times = [];
    for (let i = 0; i < 5; ++i) {
      const start = performance.now();
      const { page, problems } = await openPage(browser, file);
      times.push(performance.now() - start);
      if (problems.length) console.error(`${d}: ${problems.join('; ')}`);
      await page.close();
    }
    times.sort((a, b) => a - b);
    const mb = statSync(file).size / 1e6;
    console.log(`${d.padEnd(16)} ${mb.toFixed(2).padStart(7)} MB  load ${times[2].toFixed(0).padStart(5)} ms (min ${times[0].toFixed(0)}, max ${times[4].toFixed(0)})`);
  }
} finally {
  await browser.close();
}
