// How the first frame of a page comes about with the CPU throttled (a mid-range phone), from
// DevTools traces: Chromium's parser stops a chunk once it has used its time budget (10 ms) and
// is past the head, and a frame follows; when the first chunk ends before the window's last
// control (</main>), that frame shows no window and the first contentful paint comes a frame or
// more later. For each page, the loads whose first chunk reached </main>, and the medians of the
// first chunk's time and of the first contentful paint (both traced, so slower than untraced).
//
//   node bench/web/first_chunk.mjs [--runs N] [--rate R] URL...   (needs bench/web/npm installed:
//                                                                  bench/web/lighthouse.py does)
//   node bench/web/first_chunk.mjs file://$PWD/build/web/poezdka.html \
//       file://$PWD/bench/web/plain.html
//   -> file:///.../poezdka.html: first chunk reached </main> in 13 of 16 loads; first chunk
//      10.6 ms, first contentful paint 135 ms (medians, CPU throttled 4x, traced)
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(new URL('./npm/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at < 0 ? fallback : Number(args.splice(at, 2)[1]);
};
const runs = option('--runs', 16);
const rate = option('--rate', 4);
if (args.length === 0) {
  console.error('usage: first_chunk.mjs [--runs N] [--rate R] URL...');
  process.exit(2);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// The 0-based line of the page's </main>, as the parser's trace counts lines.
async function mainEndLine(url) {
  const text = url.startsWith('file:')
    ? readFileSync(fileURLToPath(url), 'utf8')
    : await (await fetch(url)).text();
  const line = text.split('\n').findIndex((l) => l.includes('</main>'));
  if (line < 0) throw new Error(`${url}: no </main>`);
  return line;
}

// The first chunk's time and last line, and the first contentful paint, of the traced load.
function readTrace(events) {
  const fcp = events.findLast((e) => e.name === 'firstContentfulPaint');
  if (!fcp) throw new Error('no first contentful paint in the trace');
  const start = events.findLast((e) => e.name === 'navigationStart' && e.pid === fcp.pid
    && e.ts < fcp.ts);
  if (!start) throw new Error('no navigation start in the trace');
  const chunk = events
    .filter((e) => e.pid === fcp.pid && e.ph === 'X' && e.name === 'HTMLDocumentParser::PumpTokenizer'
      && e.ts > start.ts && (e.args?.bytes_queued ?? 0) > 1)
    .sort((a, b) => a.ts - b.ts)[0];
  if (!chunk) throw new Error('no parser chunk of the page in the trace');
  return {
    chunk: chunk.dur / 1000,
    endLine: chunk.args.endData.endLine,
    paint: (fcp.ts - start.ts) / 1000,
  };
}

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: 'new',
  args: ['--disable-gpu', '--no-first-run', '--window-size=640,360',
    ...(process.getuid() === 0 ? ['--no-sandbox'] : [])],
});
try {
  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  const lines = new Map();
  for (const url of args) lines.set(url, await mainEndLine(url));
  const loads = new Map(args.map((url) => [url, []]));
  for (let run = 0; run < runs; run += 1) {
    for (const url of args) {
      await page.goto('about:blank');
      await page.tracing.start({ categories: ['devtools.timeline', 'blink', 'blink.user_timing', 'loading'] });
      await page.goto(url, { waitUntil: 'load' });
      await page.waitForFunction(
        () => performance.getEntriesByName('first-contentful-paint').length > 0);
      const trace = JSON.parse(new TextDecoder().decode(await page.tracing.stop()));
      loads.get(url).push(readTrace(trace.traceEvents ?? trace));
    }
  }
  for (const [url, measured] of loads) {
    const reached = measured.filter((m) => m.endLine >= lines.get(url)).length;
    console.log(`${url}: first chunk reached </main> in ${reached} of ${measured.length} loads; `
      + `first chunk ${median(measured.map((m) => m.chunk)).toFixed(1)} ms, first contentful `
      + `paint ${median(measured.map((m) => m.paint)).toFixed(0)} ms (medians, CPU throttled `
      + `${rate}x, traced)`);
  }
} finally {
  await browser.close();
}
