// "Save clip" on the page in headless chromium: the melt's clip, from the click to
// the file saved on the page's clock, beside the native program's --record-video
// of the same part in the same run.
//   node bench/web/page-clip-bench.mjs PAGE_FOLDER NATIVE_BINARY [RUNS]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Browser, servePage } from '../../tests/host/web/browser.mjs';

const [folder, binary, runsArgument = '3'] = process.argv.slice(2);
const runs = Number(runsArgument);
if (!folder || !binary || !Number.isInteger(runs) || runs < 1) {
  console.error('usage: node bench/web/page-clip-bench.mjs PAGE_FOLDER NATIVE_BINARY [RUNS]');
  process.exit(64);
}
const data = new URL('../../data/', import.meta.url).pathname;
const work = mkdtempSync(join(tmpdir(), 'vorl-page-clip-bench-'));
const range = (values) => `${Math.min(...values).toFixed(1)}-${Math.max(...values).toFixed(1)} s`;

const server = await servePage(folder);
const browser = new Browser({ width: 960, height: 720 });
const page = [], native = [];
for (let run = 0; run < runs; ++run) {
  const started = performance.now();
  execFileSync(binary, ['--headless', '--dir', data, '--clock', '12:00:00.00', '--start-at', 'melt', '--stop-at', 'credits',
    '--record-video', join(work, 'melt.gif')], { stdio: 'ignore' });
  native.push((performance.now() - started) / 1000);
  const tab = await browser.open(`${server.url}?t=melt&paused&clock=12:00:00.00`);
  await tab.waitFor("vorlShow.paused && vorlShow.scene === 'melt'", 60000, 'the melt, held');
  const ms = await tab.evaluate(`new Promise((done) => {
    const asked = performance.now();
    new MutationObserver(() => { if (vorlShow.clip.state === 'saved') done(performance.now() - asked); })
      .observe(document.getElementById('notice'), { childList: true, characterData: true, subtree: true });
    document.getElementById('clip').click();
  })`);
  page.push(ms / 1000);
  process.stderr.write(`run ${run + 1}: page ${page.at(-1).toFixed(1)} s, native ${native.at(-1).toFixed(1)} s\n`);
}
console.log(`the melt's clip (4.65 s of show, 326 frames): page ${range(page)} against ${range(native)} natively`);
server.stop();
await browser.close();
rmSync(work, { recursive: true, force: true });
