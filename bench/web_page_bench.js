// SPDX-License-Identifier: MIT
// The web page's rows of the performance table, in headless Chromium and Firefox: the frame
// period at k = 1000000 and 10000, opened from the file and served with the headers for the fine
// clock; the page's size; and the time from navigation to the first frame against a minimal page
// that shows one 949 × 300 image, in paired runs: until each page's image has loaded (or, in our
// page, the program has shown its frame), and until the browser has painted the image.
//
//     ZAVETH_PAGE=build-web/zaveth-engine.html ZAVETH_REFERENCE_FRAMES=FILE node web_page_bench.js
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { pathToFileURL } = require('url');
const driver = require('../tests/web/page_driver');
const { servePage } = require('../scripts/serve_page.js');

const pageFile = process.env.ZAVETH_PAGE;
const reference = driver.loadReferenceFrames(process.env.ZAVETH_REFERENCE_FRAMES);
// The minimal page run against itself, in Chromium beside other work, gave medians of 15 pairs
// from 0.83 to 1.11, and of 45 pairs 1.00: fewer pairs than these would show mostly the noise.
const pairs = 41;
// How long after its first frame the bench waits for the browser to report the image painted:
// beside other work, Chromium sometimes reports the text beneath it as the page's largest paint
// and never the image, which the program has then replaced with its own frame on the canvas.
const paintPatience = 3000;

const median = (values) => {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
};
const quartiles = (values) => {
  const sorted = values.slice().sort((a, b) => a - b);
  return [sorted[Math.floor((sorted.length - 1) / 4)], sorted[Math.floor((3 * (sorted.length - 1)) / 4)]];
};
const row = (cells) => console.log(`| ${cells.join(' | ')} |`);

async function waitForFrames(page, count) {
  await page.waitForFunction((n) => window.__zavethProbe.frames.length >= n, { timeout: 0 }, count);
  return page.evaluate(() => window.__zavethProbe.frames.slice());
}

// The median time between successive frames put on the canvas, over `periods` periods.
async function framePeriod(page, periods) {
  const start = (await driver.probeOf(page)).frames;
  const times = (await waitForFrames(page, start + periods + 1)).slice(start, start + periods + 1);
  return median(times.slice(1).map((time, i) => time - times[i]));
}

// k is 1000000 from the start; mouse-stepping sets it to 10000, and leaving mouse-stepping keeps
// it while the motion it saved runs on, as long as the pointer does not move again.
async function runAtMouseSteppingDelay(page) {
  for (const [x, y] of [[300, 100], [500, 150]]) {
    const at = await driver.pictureToPage(page, x, y);
    await page.mouse.click(at.x, at.y);
  }
}

function minimalPage(folder) {
  const png = encodePng(reference.frames[0], driver.frameWidth, driver.frameHeight);
  const file = path.join(folder, 'minimal.html');
  fs.writeFileSync(
    file,
    '<!doctype html><title>one image</title>' +
      `<img width="949" height="300" onload="performance.mark('zaveth-first-frame')" ` +
      `src="data:image/png;base64,${png.toString('base64')}">`
  );
  return pathToFileURL(file).href;
}

function encodePng(rgba, width, height) {
  const chunk = (type, body) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(body.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([Buffer.from(type, 'latin1'), body])));
    return Buffer.concat([length, Buffer.from(type, 'latin1'), body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = [];
  for (let y = 0; y < height; ++y)
    rows.push(Buffer.from([0]), rgba.subarray(y * width * 4, (y + 1) * width * 4));
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows), { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The time from navigation to the first frame: to the page's mark, and to the paint of its image
// as the browser reports it (the largest contentful paint, the image being the largest), null
// where it reports none. `slowdown`: Chromium's processor slowed that many times, as a mid-range
// phone's is against a desktop's.
async function firstFrame(browser, url, slowdown = 1) {
  const page = await browser.newPage();
  try {
    if (slowdown !== 1) {
      const session = await page.createCDPSession();
      await session.send('Emulation.setCPUThrottlingRate', { rate: slowdown });
    }
    await page.goto(url);
    return await page.evaluate(
      (patience) =>
        new Promise((resolve) => {
          let painted;
          new PerformanceObserver((list) => {
            for (const entry of list.getEntries())
              if (entry.url && entry.url.startsWith('data:image/')) painted = entry.startTime;
          }).observe({ type: 'largest-contentful-paint', buffered: true });
          const look = () => {
            const [mark] = performance.getEntriesByName('zaveth-first-frame');
            if (mark && painted !== undefined) resolve({ shown: mark.startTime, painted });
            else if (mark && performance.now() > mark.startTime + patience)
              resolve({ shown: mark.startTime, painted: null });
            else setTimeout(look, 1);
          };
          look();
        }),
      paintPatience
    );
  } finally {
    await page.close();
  }
}

// Over the pairs where both pages have a time.
function pairedRow(what, allOurs, allTheirs) {
  const both = allOurs.map((time, i) => [time, allTheirs[i]]).filter(([a, b]) => a !== null && b !== null);
  const ours = both.map(([a]) => a);
  const theirs = both.map(([, b]) => b);
  const ratios = both.map(([a, b]) => a / b);
  const [lower, upper] = quartiles(ratios);
  row([`${what}, ms (ratio: median of ${both.length} paired runs, quartiles)`, median(ours).toFixed(1),
    `${median(theirs).toFixed(1)} (minimal page, one 949 × 300 PNG)`,
    `${median(ratios).toFixed(2)} (${lower.toFixed(2)}–${upper.toFixed(2)})`]);
}

(async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zaveth-web-bench-'));
  const server = await servePage(pageFile);
  try {
    const bytes = fs.readFileSync(pageFile);
    const gzip = zlib.gzipSync(bytes, { level: 9 }).length;
    row(['web page size, kB (raw; gzip -9)', (bytes.length / 1000).toFixed(1),
      `${(gzip / 1000).toFixed(1)} gzip`, '']);
    const minimal = minimalPage(folder);
    for (const name of Object.keys(driver.browsers)) {
      const browser = await driver.browsers[name]();
      try {
        for (const [where, url] of [['file://', pathToFileURL(pageFile).href], ['served', server.url]]) {
          let page = await driver.openPage(browser, url);
          const slow = await framePeriod(page, 5);
          await runAtMouseSteppingDelay(page);
          // The next frames after the clicks, before the loop settles at the new delay.
          await waitForFrames(page, (await driver.probeOf(page)).frames + 3);
          const fast = await framePeriod(page, 200);
          // The pointer at the top left: a delay of one step, so the period is the pass itself.
          const corner = await driver.pictureToPage(page, 0, 0);
          await page.mouse.move(corner.x, corner.y);
          await waitForFrames(page, (await driver.probeOf(page)).frames + 3);
          const pass = await framePeriod(page, 500);
          await page.close();
          row([`web ${name}, ${where}: pass with a delay of one step (pointer at the top left), µs`,
            (pass * 1000).toFixed(0), '', '']);
          for (const [k, period] of [[1000000, slow], [10000, fast]]) {
            const nominal = (k + 1) / 1000;
            row([`web ${name}, ${where}: frame period at k = ${k}, µs`,
              (period * 1000).toFixed(0), `${(nominal * 1000).toFixed(0)} (k + 1 steps)`,
              (period / nominal).toFixed(4)]);
          }
        }
        for (const slowdown of name === 'chromium' ? [1, 4] : [1]) {
          const ours = [];
          const theirs = [];
          for (let pair = 0; pair < pairs; ++pair) {
            // Which of the two goes first alternates from pair to pair.
            let a;
            let b;
            if (pair % 2 === 0) {
              a = await firstFrame(browser, pathToFileURL(pageFile).href, slowdown);
              b = await firstFrame(browser, minimal, slowdown);
            } else {
              b = await firstFrame(browser, minimal, slowdown);
              a = await firstFrame(browser, pathToFileURL(pageFile).href, slowdown);
            }
            ours.push(a);
            theirs.push(b);
          }
          const what = `web ${name}${slowdown === 1 ? '' : `, processor slowed ${slowdown} times`}`;
          pairedRow(`${what}: navigation to first frame`, ours.map((times) => times.shown),
            theirs.map((times) => times.shown));
          pairedRow(`${what}: navigation to first frame painted (the image's, in pairs where both were)`,
            ours.map((times) => times.painted), theirs.map((times) => times.painted));
        }
      } finally {
        await browser.close();
      }
    }
  } finally {
    await server.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
