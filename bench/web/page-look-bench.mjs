// The crt look's cost on the page in headless chromium (software rendering):
// the renderer and GPU processes' CPU over the whole show at 1440x1080 in the
// crt look against the sharp picture, in turns, each in a fresh browser.
//   node bench/web/page-look-bench.mjs PAGE_FOLDER [ROUNDS]
import { Browser, servePage } from '../../tests/host/web/browser.mjs';

const [folder, roundsArgument = '2'] = process.argv.slice(2);
const rounds = Number(roundsArgument);
if (!folder || !Number.isInteger(rounds) || rounds < 1) {
  console.error('usage: node bench/web/page-look-bench.mjs PAGE_FOLDER [ROUNDS]');
  process.exit(64);
}
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
// Each run's module, where the look button reaches it.
const kKeepModule = `(() => {
  let make;
  Object.defineProperty(window, 'createVorlIntro', {
    configurable: true,
    get: () => make,
    set: (real) => { make = (...args) => real(...args).then((module) => (window.vorlModule = module)); },
  });
})()`;

async function pageCpu(browser) {
  const { processInfo } = await browser.send('SystemInfo.getProcessInfo');
  return processInfo.filter((p) => p.type === 'renderer' || p.type === 'GPU').reduce((s, p) => s + p.cpuTime, 0);
}

// CPU seconds and wall seconds of the whole show in `look`.
async function show(url, look) {
  const browser = new Browser({ width: 1440, height: 1080 });
  try {
    const page = await browser.open(url, { beforeLoad: kKeepModule });
    await page.waitFor("vorlShow.state === 'running' && !!window.vorlModule", 15000, 'the show');
    if (look === 'crt') await page.evaluate('void vorlModule._vorl_page_look(1)');
    const [before, start] = [await pageCpu(browser), Date.now()];
    await page.waitFor("vorlShow.events.some((e) => e.text === 'www.vorl.example.org bbs@example.org')", 60000, 'the credits');
    await sleep(2500);
    return { cpu: (await pageCpu(browser)) - before, seconds: (Date.now() - start) / 1000 };
  } finally {
    await browser.close();
  }
}

const server = await servePage(folder);
const best = {};
try {
  for (let round = 1; round <= rounds; ++round)
    for (const look of ['sharp', 'crt']) {
      const { cpu, seconds } = await show(`${server.url}?autoplay&kiosk&clock=12:00:00.00`, look);
      console.log(`page, ${look}, round ${round}: ${cpu.toFixed(2)} s CPU over ${seconds.toFixed(1)} s, ` +
                  `${(cpu / seconds * 100).toFixed(1)} % of a core`);
      best[look] = Math.min(best[look] ?? Infinity, cpu);
    }
  console.log(`page CPU, crt / sharp: ${(best.crt / best.sharp).toFixed(2)} (at most 1.5)`);
} finally {
  server.stop();
}
