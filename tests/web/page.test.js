// SPDX-License-Identifier: MIT
// The web page in headless Chromium and Firefox: its frames against the desktop program's, its
// title, keys, pointer and mouse-stepping, both ways of ending, its pixels on dense screens, and
// the page served with the headers for the fine clock.
//
//     ZAVETH_PAGE=build-web/zaveth-engine.html ZAVETH_REFERENCE_FRAMES=FILE node --test page.test.js
'use strict';
const { describe, it, before, after, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const driver = require('./page_driver');
const { servePage } = require('../../web/serve.js');

const pageFile = process.env.ZAVETH_PAGE;
const reference = driver.loadReferenceFrames(process.env.ZAVETH_REFERENCE_FRAMES);
const pageUrl = pathToFileURL(pageFile).href;
const title =
  ' '.repeat(36) +
  'Zaveth Engine' +
  ' '.repeat(48) +
  'Use:  SpaceBar / * , . + - mouse' +
  ' '.repeat(31) +
  'ESC to Quit';
// How long a test waits for what the page must do, at most, on a loaded machine.
const patience = 20000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(what, condition) {
  const end = Date.now() + patience;
  for (;;) {
    const result = await condition();
    if (result !== undefined && result !== false) return result;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(10);
  }
}

// The slot whose frame the canvas shows; undefined when it shows none of the desktop's frames.
async function shownSlot(page) {
  const [hash] = await driver.sampleHashes(page, 1);
  return reference.slotOfHash.get(hash);
}

// Waits until the canvas shows one frame over several paints of the page, and names its slot.
async function stoppedSlot(page) {
  return until('the engine to stand still', async () => {
    const hashes = await driver.sampleHashes(page, 8);
    const slot = reference.slotOfHash.get(hashes[0]);
    return slot !== undefined && hashes.every((hash) => hash === hashes[0]) ? slot : undefined;
  });
}

async function waitForSlot(page, slot) {
  await until(`the frame of slot ${slot}`, async () => (await shownSlot(page)) === slot);
}

const wrap = (slot) => ((slot % 18) + 18) % 18;

// The direction the engine turns in: the slots shown at successive paints of the page, each
// step taken the short way round.
async function turning(page) {
  const slots = (await driver.sampleHashes(page, 12)).map((hash) => reference.slotOfHash.get(hash));
  assert.ok(slots.every((slot) => slot !== undefined), `frames not of the desktop: ${slots}`);
  const steps = slots.slice(1).map((slot, i) => ((slot - slots[i] + 27) % 18) - 9);
  const total = steps.reduce((sum, step) => sum + step, 0);
  if (steps.every((step) => step >= 0) && total > 0) return 'forwards';
  if (steps.every((step) => step <= 0) && total < 0) return 'backwards';
  return `neither (slots ${slots})`;
}

async function moveOverPicture(page, x, y) {
  const at = await driver.pictureToPage(page, x, y);
  await page.mouse.move(at.x, at.y);
}

async function clickOnPicture(page, x, y, options) {
  const at = await driver.pictureToPage(page, x, y);
  await page.mouse.click(at.x, at.y, options);
}

// The pointer at the picture's top-left corner gives the shortest delay. It acts at the end of
// the delay under way, up to a second at the start: until then the picture stands as still as a
// stopped engine's, so the engine is fast only once it has put several frames.
async function runFast(page) {
  await moveOverPicture(page, 0, 0);
  const start = await framesPut(page);
  await until('the engine to run fast', async () => (await framesPut(page)) >= start + 5);
}

async function stopFast(page) {
  await runFast(page);
  await page.keyboard.press('*');
  return stoppedSlot(page);
}

// The median time between two frames put on the canvas, over the last `count` frames.
async function medianPeriod(page, count) {
  const frames = await page.evaluate(() => window.__zavethProbe.frames.slice());
  const times = frames.slice(-count - 1);
  const periods = times.slice(1).map((time, i) => time - times[i]).sort((a, b) => a - b);
  return periods[Math.floor(periods.length / 2)];
}

async function framesPut(page) {
  return (await driver.probeOf(page)).frames;
}

// Nothing of the page's program may run once it has ended: no frame, timer or message, over a
// time in which a running loop makes thousands of them.
async function assertEnded(page) {
  await page.waitForFunction(
    () => document.getElementById('Status').textContent.includes('has ended'),
    { timeout: patience }
  );
  const status = await page.$eval('#Status', (element) => element.textContent);
  assert.match(status, /Reload the page to start it again/);
  const atEnd = await driver.probeOf(page);
  await sleep(1000);
  assert.deepEqual(await driver.probeOf(page), atEnd, 'the program ran on after its end');
}

// ZAVETH_BROWSERS=chromium (or firefox) runs the tests in one browser only.
const browserNames = (process.env.ZAVETH_BROWSERS || Object.keys(driver.browsers).join(' ')).split(' ');

// Where a screenshot does not show each pixel of a frame as a factor × factor block of its
// colour, placed at (left, top) in device pixels; undefined where it does.
function blockMismatch(shot, frame, factor, { left, top }) {
  for (let y = 0; y < 300 * factor; ++y) {
    for (let x = 0; x < 949 * factor; ++x) {
      const from = (Math.floor(y / factor) * 949 + Math.floor(x / factor)) * 4;
      const to = ((top + y) * shot.width + left + x) * 4;
      for (let c = 0; c < 3; ++c) {
        if (frame[from + c] !== shot.rgba[to + c])
          return (
            `device pixel (${x}, ${y}) of the picture is ` +
            `${shot.rgba.subarray(to, to + 3).join(',')}, its frame pixel ` +
            `${frame.subarray(from, from + 3).join(',')}`
          );
      }
    }
  }
  return undefined;
}

for (const name of browserNames) {
  describe(name, () => {
    let browser;
    const pages = [];
    before(async () => {
      browser = await driver.browsers[name]();
    });
    after(async () => {
      if (browser) await browser.close();
    });
    // A page left running would load the machine under the next test.
    afterEach(async () => {
      for (const page of pages.splice(0)) await page.close();
    });
    const open = async (url = pageUrl, options = {}) => {
      const page = await driver.openPage(browser, url, options);
      pages.push(page);
      return page;
    };

    it('shows the title bar and the desktop program frames pixel for pixel', async () => {
      const page = await open();
      assert.equal(await page.title(), 'Zaveth Engine');
      assert.equal(await page.$eval('#TitleBar', (bar) => bar.textContent), title);
      const bar = await page.$eval('#TitleText', (text) => ({
        lines: text.getClientRects().length,
        height: text.getBoundingClientRect().height,
        fontSize: parseFloat(getComputedStyle(text).fontSize),
        width: text.scrollWidth,
        room: text.parentElement.clientWidth,
      }));
      assert.ok(bar.height < 2 * bar.fontSize, `the title takes more than one line: ${bar.height}`);
      assert.ok(bar.width <= bar.room, `the title is cut: ${bar.width} of ${bar.room}`);
      let slot = await stopFast(page);
      for (let step = 0; step < 18; ++step) {
        await page.keyboard.press('.');
        slot = wrap(slot + 1);
        await until(`the next frame after '.'`, async () => {
          const [hash] = await driver.sampleHashes(page, 1);
          return hash !== driver.frameHash(reference.frames[wrap(slot - 1)]);
        });
        const shown = await driver.canvasPixels(page);
        const expected = reference.frames[slot];
        const differs = shown.findIndex((byte, i) => byte !== expected[i]);
        if (differs >= 0) {
          const pixel = differs >> 2;
          assert.fail(
            `frame of Image${slot + 1}: pixel (${pixel % 949}, ${Math.floor(pixel / 949)}) is ` +
              `${shown.subarray(pixel * 4, pixel * 4 + 4).join(',')} on the page, ` +
              `${expected.subarray(pixel * 4, pixel * 4 + 4).join(',')} on the desktop`
          );
        }
      }
    });

    // A key as puppeteer names it, with "Shift+" before it for a shifted key.
    async function press(page, key) {
      if (!key.startsWith('Shift+')) return page.keyboard.press(key);
      await page.keyboard.down('Shift');
      await page.keyboard.press(key.slice('Shift+'.length));
      await page.keyboard.up('Shift');
    }

    // A key of another keyboard layout: its character from another key than on a US keyboard.
    // Chromium takes the two as they are given; Firefox's WebDriver BiDi takes only the
    // character and makes its own key of it.
    async function typeOnLayout(page, { key, code }) {
      if (name !== 'chromium') return page.keyboard.press(key);
      const session = await page.createCDPSession();
      try {
        for (const type of ['keyDown', 'keyUp'])
          await session.send('Input.dispatchKeyEvent', {
            type,
            key,
            code,
            text: type === 'keyDown' ? key : undefined,
          });
      } finally {
        await session.detach();
      }
    }

    it('acts on the character a key types, from the main keys, the keypad, any layout', async () => {
      const page = await open();
      let slot = await stopFast(page);
      // A stopped engine steps: one frame forwards, or one back.
      const steps = [
        { keys: ['*', ' ', '.', 'NumpadMultiply', 'Shift+Digit8', 'Period'], change: 1 },
        { keys: ['/', 'NumpadDivide', 'Slash'], change: -1 },
      ];
      for (const { keys, change } of steps) {
        for (const key of keys) {
          await press(page, key);
          slot = wrap(slot + change);
          await waitForSlot(page, slot);
        }
      }
      // German and French keyboards, and a keypad whose decimal key types "." or ",".
      const layouts = [
        { key: '*', code: 'BracketRight', change: 1 },
        { key: '.', code: 'NumpadDecimal', change: 1 },
        { key: '/', code: 'Digit7', change: -1 },
        { key: '.', code: 'Comma', change: 1 },
      ];
      for (const { key, code, change } of layouts) {
        await typeOnLayout(page, { key, code });
        slot = wrap(slot + change);
        await waitForSlot(page, slot);
      }
      // Other characters do nothing.
      for (const key of ['a', 'A', '0', '=', 'Enter', 'Tab']) await page.keyboard.press(key);
      assert.equal(await stoppedSlot(page), slot, 'a key outside the controls moved the engine');
      // Runs, each stopped again by a stop key.
      const runs = [
        { keys: ['+', 'Shift+Equal', ',', 'NumpadAdd'], direction: 'forwards' },
        { keys: ['-', 'NumpadSubtract'], direction: 'backwards' },
        { layout: { key: '+', code: 'BracketRight' }, direction: 'forwards' },
        { layout: { key: ',', code: 'NumpadDecimal' }, direction: 'forwards' },
        { layout: { key: '-', code: 'Slash' }, direction: 'backwards' },
      ];
      await moveOverPicture(page, 948, 299);
      for (const { keys, layout, direction } of runs) {
        for (const key of keys || [layout.key]) {
          if (layout) await typeOnLayout(page, layout);
          else await press(page, key);
          assert.equal(await turning(page), direction, `after '${key}'`);
          await page.keyboard.press('/');
          await stoppedSlot(page);
        }
      }
    });

    it('sets the speed from the pointer place over the picture', async () => {
      const page = await open();
      // The bottom right corner: 14.87 × 70 × 11.67, about 12,100 steps, 12.1 ms a frame.
      await moveOverPicture(page, 948, 299);
      let start = await framesPut(page);
      await until('25 frames', async () => (await framesPut(page)) >= start + 25);
      const slow = await medianPeriod(page, 20);
      assert.ok(slow >= 12.0 && slow < 500, `frame period ${slow} ms at the bottom right`);
      // The top left corner: no delay at all.
      await moveOverPicture(page, 0, 0);
      start = await framesPut(page);
      await until('50 frames', async () => (await framesPut(page)) >= start + 50);
      const fast = await medianPeriod(page, 40);
      assert.ok(fast < slow / 2, `frame period ${fast} ms at the top left, ${slow} ms bottom right`);
    });

    it('steps with the mouse after a click, and resumes after a second click', async () => {
      const page = await open();
      await runFast(page);
      await clickOnPicture(page, 100, 100);
      // The first move down stops the running engine in place (from the start state, one step).
      await moveOverPicture(page, 100, 110);
      let slot = await stoppedSlot(page);
      await moveOverPicture(page, 100, 120);
      slot = wrap(slot + 1);
      await waitForSlot(page, slot);
      await moveOverPicture(page, 100, 115);
      slot = wrap(slot - 1);
      await waitForSlot(page, slot);
      await moveOverPicture(page, 100, 140);
      await waitForSlot(page, wrap(slot + 1));
      // The second click gives back the saved motion: running forwards.
      await clickOnPicture(page, 400, 140);
      assert.equal(await turning(page), 'forwards');
    });

    // A delay of a second spent spinning would freeze the page for that second: scrolling,
    // painting, input, other tabs. The browser must get its thread back well within a frame's
    // delay; the limit is far above what a wait on the browser's timer costs on a loaded machine.
    it('leaves the browser its thread during the frame delay', async () => {
      const page = await open();
      const longestGap = await page.evaluate(
        () =>
          new Promise((resolve) => {
            let last = performance.now();
            let longest = 0;
            const end = last + 2500;
            const paint = (time) => {
              longest = Math.max(longest, time - last);
              last = time;
              if (time < end) requestAnimationFrame(paint);
              else resolve(longest);
            };
            requestAnimationFrame(paint);
          })
      );
      assert.ok(longestGap < 400, `the page did not paint for ${longestGap} ms`);
    });

    it('ends on Esc, says so, and runs nothing after', async () => {
      const page = await open();
      await runFast(page);
      const start = await framesPut(page);
      await until('the engine to run', async () => (await framesPut(page)) > start + 10);
      await page.keyboard.press('Escape');
      await assertEnded(page);
    });

    it('ends on a double-click, says so, and runs nothing after', async () => {
      const page = await open();
      await runFast(page);
      await clickOnPicture(page, 300, 150, { count: 2 });
      await assertEnded(page);
    });

    it('takes a touch screen as a mouse: tap, drag and double tap', async () => {
      const page = await open(pageUrl, { touch: true });
      await runFast(page);
      const at = (x, y) => driver.pictureToPage(page, x, y);
      // A tap is a click: mouse-stepping on.
      let point = await at(100, 100);
      await page.touchscreen.tap(point.x, point.y);
      // A drag downwards steps forwards, as the mouse does.
      point = await at(300, 100);
      await page.touchscreen.touchStart(point.x, point.y);
      point = await at(300, 110);
      await page.touchscreen.touchMove(point.x, point.y);
      let slot = await stoppedSlot(page);
      point = await at(300, 130);
      await page.touchscreen.touchMove(point.x, point.y);
      slot = wrap(slot + 1);
      await waitForSlot(page, slot);
      // The finger lifted on the picture ends a click: mouse-stepping off, the run resumes.
      await page.touchscreen.touchEnd();
      assert.equal(await turning(page), 'forwards');
      point = await at(500, 150);
      await page.touchscreen.tap(point.x, point.y);
      await page.touchscreen.tap(point.x, point.y);
      await assertEnded(page);
    });

    // Each frame pixel must cover a square of whole device pixels in one colour, never a smear;
    // at 1.5 the picture takes the nearest whole factor, 2.
    for (const { ratio, factor } of [
      { ratio: 1, factor: 1 },
      { ratio: 2, factor: 2 },
      { ratio: 3, factor: 3 },
      { ratio: 1.5, factor: 2 },
    ]) {
      it(`shows each frame pixel as a ${factor} × ${factor} block at a pixel ratio of ${ratio}`, async () => {
        const page = await open(pageUrl, { ratio, width: 1400, height: 700 });
        const slot = await stopFast(page);
        await page.mouse.move(0, 0);
        // A screenshot can come from the compositor's previous frame: a mismatch counts only
        // when it shows again.
        let mismatch;
        for (let attempt = 0; attempt < 3; ++attempt) {
          const shot = driver.decodePng(
            Buffer.from(await page.screenshot({ encoding: 'base64' }), 'base64')
          );
          const box = await driver.canvasBox(page);
          assert.equal(shot.width, 1400 * ratio);
          assert.equal(Math.round(box.width * ratio), 949 * factor, 'picture width in device pixels');
          mismatch = blockMismatch(shot, reference.frames[slot], factor, {
            left: Math.round(box.x * ratio),
            top: Math.round(box.y * ratio),
          });
          if (!mismatch) break;
        }
        assert.equal(mismatch, undefined);
      });
    }

    it('runs served with the headers for the fine clock, and from an iframe', async () => {
      const server = await servePage(pageFile);
      const host = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'zaveth-web-')), 'host.html');
      try {
        const requests = [];
        const page = await open(server.url, { requests });
        assert.equal(await page.evaluate(() => crossOriginIsolated), true);
        // Everything is in the page: its WebAssembly is read from the page's own text.
        assert.deepEqual(
          requests.filter((url) => !url.startsWith('data:')),
          [server.url],
          'the page asked for more than itself'
        );
        const slot = await stopFast(page);
        assert.ok(slot >= 0);
        // Someone else's page holding it in an iframe, from a file with no server.
        fs.writeFileSync(host, `<!doctype html><title>host</title><iframe src="${pageUrl}"
          width="1000" height="400"></iframe>`);
        const outer = await browser.newPage();
        pages.push(outer);
        await outer.goto(pathToFileURL(host).href);
        const frame = await until('the iframe', async () =>
          outer.frames().find((candidate) => candidate.url() === pageUrl)
        );
        await frame.waitForFunction(
          () => performance.getEntriesByName('zaveth-first-frame').length > 0,
          { timeout: patience }
        );
      } finally {
        await server.close();
        fs.rmSync(path.dirname(host), { recursive: true, force: true });
      }
    });
  });
}
