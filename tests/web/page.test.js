// SPDX-License-Identifier: MIT
// The web page in headless Chromium and Firefox: its frames against the desktop program's, its
// title, keys, pointer and mouse-stepping, both ways of ending, its pixels on dense screens, its
// picture holding still, what assistive technology finds in it (axe-core), and the page served
// with the headers for the fine clock; and in WebKit (WebKitGTK), what can be driven there.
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
const { servePage } = require('../../scripts/serve_page.js');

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

// The desktop's frames shrunk to width × height, as a picture smaller than the frames must show
// them: each pixel the average of the frame pixels under it, each weighed by the area of it the
// pixel covers (counted in whole units, 1/width of a frame pixel across and 1/height down, so
// that the average is exact), rounded to the nearest.
function averagedDown(frame, width, height) {
  const { frameWidth, frameHeight } = driver;
  const total = frameWidth * frameHeight;
  const shrunk = Buffer.alloc(width * height * 4);
  for (let j = 0; j < height; ++j) {
    const top = j * frameHeight;
    for (let i = 0; i < width; ++i) {
      const left = i * frameWidth;
      const sums = [0, 0, 0];
      for (let y = Math.floor(top / height); y * height < top + frameHeight; ++y) {
        const high = Math.min(top + frameHeight, (y + 1) * height) - Math.max(top, y * height);
        for (let x = Math.floor(left / width); x * width < left + frameWidth; ++x) {
          const wide = Math.min(left + frameWidth, (x + 1) * width) - Math.max(left, x * width);
          for (let c = 0; c < 3; ++c) sums[c] += wide * high * frame[(y * frameWidth + x) * 4 + c];
        }
      }
      const at = (j * width + i) * 4;
      for (let c = 0; c < 3; ++c) shrunk[at + c] = Math.floor((2 * sums[c] + total) / (2 * total));
      shrunk[at + 3] = 255;
    }
  }
  return shrunk;
}

// The desktop's frames as the canvas must hold them at its size, by hash.
const shrunkReferences = new Map();
async function referenceOf(page) {
  const size = await page.$eval('#Picture1', (canvas) => [canvas.width, canvas.height]);
  if (size[0] === driver.frameWidth && size[1] === driver.frameHeight) return reference;
  const key = size.join('×');
  if (!shrunkReferences.has(key)) {
    const frames = reference.frames.map((frame) => averagedDown(frame, ...size));
    shrunkReferences.set(key, {
      frames,
      slotOfHash: new Map(frames.map((frame, slot) => [driver.frameHash(frame), slot])),
    });
  }
  return shrunkReferences.get(key);
}

// The slot whose frame the canvas shows; undefined when it shows none of the desktop's frames.
async function shownSlot(page) {
  const [hash] = await driver.sampleHashes(page, 1);
  return (await referenceOf(page)).slotOfHash.get(hash);
}

// Waits until the canvas shows one frame over several paints of the page, and names its slot.
async function stoppedSlot(page) {
  const { slotOfHash } = await referenceOf(page);
  return until('the engine to stand still', async () => {
    const hashes = await driver.sampleHashes(page, 8);
    const slot = slotOfHash.get(hashes[0]);
    return slot !== undefined && hashes.every((hash) => hash === hashes[0]) ? slot : undefined;
  });
}

async function waitForSlot(page, slot, after = '') {
  let shown;
  try {
    await until(`the frame of slot ${slot}${after}`, async () => (shown = await shownSlot(page)) === slot);
  } catch (error) {
    error.message += `; the canvas shows slot ${shown}`;
    throw error;
  }
}

const wrap = (slot) => ((slot % 18) + 18) % 18;

// The direction the engine turns in: the slots shown at successive paints of the page, each
// step taken the short way round.
async function turning(page) {
  const { slotOfHash } = await referenceOf(page);
  const slots = (await driver.sampleHashes(page, 12)).map((hash) => slotOfHash.get(hash));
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

// ZAVETH_BROWSERS=chromium (or firefox, or webkit, or two of them) runs the tests in those only.
const browserNames = (process.env.ZAVETH_BROWSERS || `${Object.keys(driver.browsers).join(' ')} webkit`)
  .split(' ');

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

// The picture's box in CSS pixels, which must start on a whole device pixel: else the browser
// spreads each frame pixel's edge over two device pixels.
async function pictureBox(page, ratio) {
  const box = await driver.canvasBox(page);
  for (const edge of ['x', 'y']) {
    const devicePixels = box[edge] * ratio;
    assert.ok(Math.abs(devicePixels - Math.round(devicePixels)) < 0.01,
      `the picture's ${edge} is ${box[edge]} CSS pixels, ${devicePixels} device pixels`);
  }
  return box;
}

// The pixels of the picture on the screen, as the browser shows them.
async function pictureShot(page, box) {
  const clip = { x: box.x, y: box.y, width: box.width, height: box.height };
  return Buffer.from(await page.screenshot({ encoding: 'base64', clip }), 'base64');
}

// axe-core's rules of WCAG 2.0, 2.1 and 2.2 at levels A and AA, and its best practices.
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const axeTags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'];
async function assertAccessible(page, when) {
  await page.evaluate(axeSource);
  const violations = await page.evaluate(async (tags) => {
    const result = await window.axe.run(document, {
      runOnly: { type: 'tag', values: tags },
      resultTypes: ['violations'],
    });
    return result.violations.map(
      (violation) =>
        `${violation.id} (${violation.help}): ` +
        violation.nodes.map((node) => node.target.join(' ')).join(', ')
    );
  }, axeTags);
  assert.deepEqual(violations, [], `axe-core, ${when}`);
}

for (const name of browserNames.filter((browserName) => browserName !== 'webkit')) {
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
      // The bottom right corner: 14.87 × 70 × 11.67, about 12,100 steps, 12.1 ms a frame. The
      // median of 20 periods came to 12.0-15.9 ms with two more busy processes on a machine
      // already loaded 7 times over (load average 14-16 on two cores); 20 ms still fails a
      // delay two thirds too long, or each frame held back to the next paint of 16.7 ms.
      await moveOverPicture(page, 948, 299);
      let start = await framesPut(page);
      await until('25 frames', async () => (await framesPut(page)) >= start + 25);
      const slow = await medianPeriod(page, 20);
      assert.ok(slow >= 12.0 && slow < 20, `frame period ${slow} ms at the bottom right, not 12.1`);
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
    // painting, input, other tabs. The page paints every 16.7 ms while the program waits out its
    // delay of a second: the longest gap between paints over 2.5 s was 17-83 ms in Chromium and
    // 33-150 ms in Firefox, with two more busy processes on a machine already loaded 7 times over
    // (load average 14-16 on two cores). A delay spun for a quarter of its second fails.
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
      assert.ok(longestGap < 250, `the page did not paint for ${longestGap} ms`);
    });

    it('ends on Esc, says so, and runs nothing after', async () => {
      const page = await open();
      await runFast(page);
      const start = await framesPut(page);
      await until('the engine to run', async () => (await framesPut(page)) > start + 10);
      await page.keyboard.press('Escape');
      await assertEnded(page);
    });

    // What a screen reader says of the picture: what it shows, changed only when that changes.
    it('names the picture by its motion, not by each frame', async () => {
      const page = await open();
      const pictureName = (motion) => `An opposed two-cylinder engine in section, ${motion}`;
      const nameOf = () => page.$eval('#Picture1', (canvas) => canvas.getAttribute('aria-label'));
      await until('the picture named as turning forwards', async () =>
        (await nameOf()) === pictureName('turning forwards'));
      await page.evaluate(() => {
        window.__zavethNames = [];
        const canvas = document.getElementById('Picture1');
        new MutationObserver(() => window.__zavethNames.push(canvas.getAttribute('aria-label')))
          .observe(canvas, { attributeFilter: ['aria-label'] });
      });
      // Frames about 12 ms apart, near each paint.
      await moveOverPicture(page, 948, 299);
      const start = await framesPut(page);
      await until('30 frames', async () => (await framesPut(page)) >= start + 30);
      await page.keyboard.press('*');
      await stoppedSlot(page);
      await page.keyboard.press('-');
      assert.equal(await turning(page), 'backwards');
      await page.keyboard.press('Escape');
      await assertEnded(page);
      assert.deepEqual(await page.evaluate(() => window.__zavethNames), [
        pictureName('standing still'),
        pictureName('turning backwards'),
        pictureName('standing still: the program has ended'),
      ]);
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

    // A phone, the phone turned, a small phone that no whole factor fits, a tablet and a laptop,
    // each in the browser's own emulation, with the device pixels each frame pixel must take
    // across (0: fewer than one, the picture scaled down).
    // Assistive technology's view is checked at a phone's and a laptop's size (`audit`).
    const screens = [
      { what: 'a phone', width: 390, height: 844, ratio: 3, factor: 1, mobile: true, audit: true },
      { what: 'a turned phone', width: 844, height: 390, ratio: 3, factor: 2, mobile: true },
      { what: 'a small phone', width: 360, height: 640, ratio: 2, factor: 0, mobile: true },
      { what: 'a tablet', width: 768, height: 1024, ratio: 2, factor: 1, mobile: true },
      { what: 'a laptop', width: 1366, height: 768, ratio: 1, factor: 1, mobile: false, audit: true },
      // A ratio whose device pixels fall between CSS pixels: 8 CSS pixels are 21 device pixels.
      { what: 'a phone of a fractional ratio', width: 412, height: 915, ratio: 2.625, factor: 1,
        mobile: true },
    ];
    const endButton = 'Esc: end';
    const buttonNames = [
      'Run backwards',
      'Stop, then step back',
      'Stop, then step forwards',
      'Run forwards',
      endButton,
    ];

    // What the page shows where, in CSS pixels of the viewport.
    async function layoutOf(page) {
      return page.evaluate(() => {
        const box = (element) => {
          const { left, top, right, bottom, width, height } = element.getBoundingClientRect();
          return { left, top, right, bottom, width, height };
        };
        const canvas = document.getElementById('Picture1');
        const text = document.getElementById('TitleText');
        return {
          innerWidth: window.innerWidth,
          scale: window.visualViewport.scale,
          scrollWidth: document.documentElement.scrollWidth,
          clientWidth: document.documentElement.clientWidth,
          clientHeight: document.documentElement.clientHeight,
          picture: box(canvas),
          canvas: { width: canvas.width, height: canvas.height },
          title: box(document.getElementById('TitleBar')),
          titleText: text.textContent,
          letters: parseFloat(getComputedStyle(text).fontSize),
          texts: Array.from(text.children)
            .filter((piece) => piece.textContent.trim() !== '')
            .map((piece) => ({ text: piece.textContent, box: box(piece) })),
          buttons: Array.from(document.querySelectorAll('#Controls button')).map((button) => ({
            name: button.getAttribute('aria-label'),
            text: button.textContent.trim(),
            box: box(button),
          })),
        };
      });
    }

    function assertInView(layout, what, box) {
      const inside =
        box.left >= 0 &&
        box.top >= 0 &&
        box.right <= layout.clientWidth + 0.01 &&
        box.bottom <= layout.clientHeight + 0.01;
      assert.ok(inside, `${what} lies outside the ${layout.clientWidth} × ${layout.clientHeight} view: ` +
        JSON.stringify(box));
    }

    async function pressButton(page, label, touch) {
      const at = await page.$eval(`#Controls button[aria-label="${label}"]`, (button) => {
        const box = button.getBoundingClientRect();
        return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
      });
      if (touch) await page.touchscreen.tap(at.x, at.y);
      else await page.mouse.click(at.x, at.y);
    }

    // How far the page scrolled after a finger dragged upwards from the middle of `selector`,
    // once the browser has painted what the drag did.
    async function scrollAfterDrag(page, selector) {
      await page.evaluate(() => window.scrollTo(0, 0));
      const at = await page.$eval(selector, (element) => {
        const box = element.getBoundingClientRect();
        return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
      });
      await page.touchscreen.touchStart(at.x, at.y);
      for (let step = 1; step <= 5; ++step) await page.touchscreen.touchMove(at.x, at.y - 20 * step);
      await page.touchscreen.touchEnd();
      return page.evaluate(
        () =>
          new Promise((resolve) => {
            let paints = 0;
            const paint = () => {
              if (++paints < 4) requestAnimationFrame(paint);
              else resolve({ scroll: window.scrollY, scale: window.visualViewport.scale });
            };
            requestAnimationFrame(paint);
          })
      );
    }

    for (const screen of screens) {
      const { width, height, ratio, factor, mobile } = screen;
      it(`fits ${screen.what} (${width} × ${height} at ${ratio}) and its buttons steer it`, async () => {
        const page = await open(pageUrl, { width, height, ratio, mobile });
        const layout = await layoutOf(page);
        assert.equal(layout.innerWidth, width, 'the browser zoomed the layout out');
        assert.equal(layout.scale, 1, 'the browser zoomed the page');
        assert.ok(layout.scrollWidth <= layout.clientWidth,
          `the page scrolls sideways: ${layout.scrollWidth} in ${layout.clientWidth}`);
        assertInView(layout, 'the picture', layout.picture);
        assertInView(layout, 'the title bar', layout.title);
        assert.equal(layout.titleText, title);
        assert.ok(layout.letters >= 10, `the title's letters are ${layout.letters} px`);
        for (const { text, box } of layout.texts) {
          const whole = box.left >= layout.title.left && box.right <= layout.title.right &&
            box.top >= layout.title.top && box.bottom <= layout.title.bottom;
          assert.ok(whole, `"${text}" is cut by the title bar`);
        }
        // Crisp: each frame pixel a whole number of device pixels across, the most that fit;
        // else one canvas pixel to a device pixel, holding the frames averaged down.
        const devicePixels = Math.round(layout.picture.width * ratio);
        if (factor > 0) assert.equal(devicePixels, 949 * factor, 'the picture in device pixels');
        else {
          assert.ok(layout.canvas.width < 949, `the canvas holds ${layout.canvas.width} pixels across`);
          assert.equal(devicePixels, layout.canvas.width, 'device pixels to a canvas pixel');
        }
        assert.deepEqual(layout.buttons.map((button) => button.name), buttonNames);
        for (const { name: label, text, box } of layout.buttons) {
          assert.ok(box.width >= 44 && box.height >= 44, `"${label}" is ${box.width} × ${box.height}`);
          assertInView(layout, `"${label}"`, box);
          // Said as it is seen: a voice command names a button by what it shows.
          assert.ok(label.toLowerCase().startsWith(text.toLowerCase()),
            `the button showing "${text}" is named "${label}"`);
        }
        // The picture stays where it is, and of its size, whatever the program does next.
        const still = await pictureBox(page, ratio);
        const holdsStill = async (after) =>
          assert.deepEqual(await pictureBox(page, ratio), still, `the picture moved ${after}`);
        if (screen.audit) await assertAccessible(page, 'running');

        // Each button sends its key's character, at the end of the frame's delay. The pointer
        // near the bottom right (not at the last pixel, which Firefox's whole CSS pixels can miss
        // on a smaller picture): a delay short enough to wait for, about 11 ms, and long enough
        // for each frame to be painted.
        await moveOverPicture(page, 900, 280);
        const start = await framesPut(page);
        await until('the engine to run at its pace', async () => (await framesPut(page)) >= start + 5);
        await pressButton(page, 'Stop, then step forwards', mobile);
        let slot = await stoppedSlot(page);
        await holdsStill('when the engine stopped');
        await pressButton(page, 'Stop, then step forwards', mobile);
        slot = wrap(slot + 1);
        await waitForSlot(page, slot, ' after a second "Stop, then step forwards"');
        await holdsStill('when the engine stepped');
        await pressButton(page, 'Stop, then step back', mobile);
        slot = wrap(slot - 1);
        await waitForSlot(page, slot, ' after "Stop, then step back"');
        await pressButton(page, 'Run backwards', mobile);
        assert.equal(await turning(page), 'backwards', 'after "Run backwards"');
        await holdsStill('when the engine ran again');
        await pressButton(page, 'Run forwards', mobile);
        assert.equal(await turning(page), 'forwards', 'after "Run forwards"');
        // The keys still act: Space stops the engine as its key, and does not press the button.
        const focused = await page.evaluate(() => document.activeElement.getAttribute('aria-label'));
        assert.equal(focused, null, `"${focused}" took the keys' focus`);
        await page.keyboard.press(' ');
        await stoppedSlot(page);
        // A drag over the picture neither scrolls nor zooms the page; beside it, it scrolls.
        // In Chromium only: Firefox's touch through WebDriver BiDi reaches the page as touch and
        // pointer events but never scrolls it, beside the picture either, so there the check
        // could not fail. Tried on a page 3600 px high with no touch-action anywhere: drags of
        // 5 × 20 and 14 × 10 px as puppeteer's moves, and of 10 × 20 px as one action sequence
        // with moves of 0, 16 and 100 ms, also with Firefox's touch events and async pan-zoom
        // switched on by their preferences, left scrollY at 0, where the mouse wheel scrolled
        // it by 200 px. Each run asks Firefox again beside the picture: a Firefox whose touch
        // scrolls says so, and the check over the picture can then run there too.
        if (mobile) {
          await page.evaluate(() => (document.body.style.paddingBottom = '200vh'));
          if (name === 'chromium') {
            // A drag scrolls the page only some tries after the last one: each drag beside the
            // picture that does not yet scroll is tried again, after a drag over the picture, and
            // the last drag over the picture came just before one beside it that scrolled.
            await until('a drag beside the picture to scroll the page', async () => {
              assert.deepEqual(await scrollAfterDrag(page, '#Picture1'), { scroll: 0, scale: 1 },
                'a drag over the picture');
              return (await scrollAfterDrag(page, '#Help')).scroll > 0;
            });
          } else {
            assert.equal((await scrollAfterDrag(page, '#Help')).scroll, 0,
              "Firefox's touch scrolls the page now: check the drag over the picture there too");
          }
          // A fling beside the picture may still be scrolling, and would carry the buttons away
          // from where the next tap lands: the page, its own height again, is back at its top.
          await page.evaluate(() => (document.body.style.paddingBottom = ''));
          await until('the page back at its top', async () =>
            (await page.evaluate(() => window.scrollY)) === 0);
        }
        await holdsStill('after the drags');
        await pressButton(page, endButton, mobile);
        // The picture as it is at once after the end, and as it is a second later.
        await page.waitForFunction(() => document.body.classList.contains('ended'));
        const justEnded = await pictureShot(page, still);
        await assertEnded(page);
        await holdsStill('when the program ended');
        assert.ok((await pictureShot(page, still)).equals(justEnded),
          'the picture changed on the screen after the end');
        if (screen.audit) await assertAccessible(page, 'ended');
      });
    }

    // The style sheet alone lays the page out, so that the browser's first paint, before any
    // script has run, already shows everything where it stays: the page without its scripts (the
    // page's own and the program) is laid out as the page is once they have run.
    it('is laid out by its style sheet alone, before any script runs', async () => {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zaveth-unscripted-'));
      const unscripted = path.join(folder, 'unscripted.html');
      fs.writeFileSync(unscripted, fs.readFileSync(pageFile, 'latin1')
        .replace(/<script\b[\s\S]*?<\/script>/g, '').replace(/ onload="[^"]*"/g, ''), 'latin1');
      const layout = (page) => page.evaluate(() => {
        const box = (id) => {
          const { x, y, width, height } = document.getElementById(id).getBoundingClientRect();
          return { x, y, width, height };
        };
        const text = document.getElementById('TitleText');
        return {
          picture: box('Picture1'),
          title: box('TitleBar'),
          buttons: box('Controls'),
          letters: getComputedStyle(text).fontSize,
          lines: getComputedStyle(text).display,
        };
      });
      try {
        for (const { what, width, height, ratio, mobile } of screens) {
          const bare = await browser.newPage();
          pages.push(bare);
          await bare.setViewport({ width, height, deviceScaleFactor: ratio,
            ...(mobile && { hasTouch: true, isMobile: true }) });
          await bare.goto(pathToFileURL(unscripted).href);
          assert.equal(await bare.$$eval('script', (scripts) => scripts.length), 0);
          const page = await open(pageUrl, { width, height, ratio, mobile });
          assert.deepEqual(await layout(bare), await layout(page), `${what}: the script changed the layout`);
          for (const each of pages.splice(0)) await each.close();
        }
      } finally {
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });

    it('fits the picture again when the phone is turned, while it runs', async () => {
      const phone = { width: 390, height: 844, ratio: 3, mobile: true };
      const page = await open(pageUrl, phone);
      const devicePixels = () =>
        page.$eval('#Picture1', (canvas) => canvas.getBoundingClientRect().width * devicePixelRatio);
      assert.equal(Math.round(await devicePixels()), 949);
      await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, hasTouch: true,
        isMobile: name === 'chromium' });
      await until('the picture at two device pixels a frame pixel',
        async () => Math.round(await devicePixels()) === 2 * 949);
      const start = await framesPut(page);
      await until('frames after the turn', async () => (await framesPut(page)) > start);
    });

    // Before the program has started, the page shows frame 1 as an image written into it: the
    // desktop program's frame of Image1, pixel for pixel, as the browser decodes it.
    it('shows the desktop program frame 1 before the program runs', async () => {
      const html = fs.readFileSync(pageFile, 'latin1');
      const [, source] = html.match(/<img id="FirstFrame"[^>]*src="([^"]+)"/) || [];
      assert.ok(source, 'the page holds no first frame');
      const page = await open();
      const base64 = await page.evaluate(async (address) => {
        const image = new Image();
        image.src = address;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.naturalWidth;
        canvas.height = image.naturalHeight;
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
        let text = '';
        for (let i = 0; i < data.length; i += 0x8000)
          text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        return btoa(text);
      }, source);
      const shown = Buffer.from(base64, 'base64');
      assert.equal(shown.length, reference.frames[0].length, 'the first frame size');
      assert.ok(shown.equals(reference.frames[0]), 'the first frame differs from the desktop');
    });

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
        // It steps on a key, as it does from the file.
        const slot = await stopFast(page);
        await page.keyboard.press('.');
        await waitForSlot(page, wrap(slot + 1));
        // Someone else's page holding it in an iframe, from a file with no server.
        fs.writeFileSync(host, `<!doctype html><title>host</title><iframe src="${pageUrl}"
          width="1000" height="400"></iframe>`);
        const outer = await browser.newPage();
        pages.push(outer);
        await outer.setViewport({ width: 1200, height: 600 });
        await outer.goto(pathToFileURL(host).href);
        const frame = await until('the iframe', async () =>
          outer.frames().find((candidate) => candidate.url() === pageUrl)
        );
        // The frames go on there: the engine turns in the iframe.
        await until('a frame in the iframe', async () => (await shownSlot(frame)) !== undefined);
        const inner = await (await frame.frameElement()).boundingBox();
        const corner = await driver.pictureToPage(frame, 900, 280);
        await outer.mouse.move(inner.x + corner.x, inner.y + corner.y);
        await until('the engine to turn in the iframe', async () => (await turning(frame)) === 'forwards');
      } finally {
        await server.close();
        fs.rmSync(path.dirname(host), { recursive: true, force: true });
      }
    });
  });
}

// WebKit, the engine of every browser on an iPhone or an iPad, as Debian's WebKitGTK: its
// MiniBrowser driven by WebKitWebDriver, on an Xvfb of its own at a device pixel ratio of 2.
// WebKitGTK emulates no phone and no touch: a phone's and a tablet's size are its window's, the
// page's viewport tag is not read as a phone reads it, and a finger is not tried there.
if (browserNames.includes('webkit')) {
  describe('webkit', () => {
    const webkit = require('./webkit_driver');
    let browser;
    let page;
    let hostFolder;
    before(async () => {
      hostFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'zaveth-web-'));
      browser = await webkit.launch();
      page = browser.page;
    });
    after(async () => {
      if (browser) await browser.close();
      fs.rmSync(hostFolder, { recursive: true, force: true });
    });
    // No page left running would load the machine under the next test: each opens the next.
    afterEach(async () => {
      if (page) await page.goto('about:blank');
    });

    // The page at `width` × `height` CSS pixels, once the program's frame loop runs (after its
    // start-up, which sets the delay afresh). MiniBrowser's window is at least 447 pixels wide:
    // a narrower page is given a window of its own size as an iframe at the window's corner,
    // as another page may hold it.
    async function openAt(width, height) {
      let url = pageUrl;
      if (width < 447) {
        url = pathToFileURL(path.join(hostFolder, `host-${width}.html`)).href;
        fs.writeFileSync(new URL(url), '<!doctype html><title>host</title><style>body { margin: 0; }' +
          `iframe { display: block; border: 0; }</style><iframe src="${pageUrl}" width="${width}"` +
          ` height="${height}"></iframe>`);
      }
      await page.setViewport({ width: Math.max(width, 447), height });
      await page.goto(url);
      if (url !== pageUrl) await page.enterFrame();
      await until('the frame loop to run', () => page.$eval('#Picture1', (canvas) =>
        canvas.getAttribute('aria-label').endsWith('turning forwards')));
    }

    // When each new frame reached the canvas, over `ms` of paints.
    const frameChanges = (ms) =>
      page.evaluate(`new Promise((resolve) => {
        const canvas = document.getElementById('Picture1');
        const context = canvas.getContext('2d');
        const changes = [];
        let last;
        const start = performance.now();
        const sample = (time) => {
          const hash = (${driver.frameHash})(context.getImageData(0, 0, canvas.width, canvas.height).data);
          if (last !== undefined && hash !== last) changes.push(time);
          last = hash;
          if (time - start < ${ms}) requestAnimationFrame(sample);
          else resolve(changes);
        };
        requestAnimationFrame(sample);
      })`);

    it('shows the whole title and turns at the start pace, a frame a second', async () => {
      await openAt(1366, 768);
      assert.equal(await page.evaluate(() => document.title), 'Zaveth Engine');
      assert.equal(await page.$eval('#TitleBar', (bar) => bar.textContent), title);
      // The style sheet sizes the title's letters so that WebKitGTK's face fits too: the page's
      // script, which has run by now, found nothing to correct, so the first paint showed it so.
      const bar = await page.$eval('#TitleText', (text) => ({
        corrected: text.style.fontSize,
        height: text.getBoundingClientRect().height,
        fontSize: parseFloat(getComputedStyle(text).fontSize),
        width: text.scrollWidth,
        room: text.parentElement.clientWidth,
      }));
      assert.equal(bar.corrected, '', 'the script made the title smaller after the first paint');
      assert.ok(bar.height < 2 * bar.fontSize, `the title takes more than one line: ${bar.height}`);
      assert.ok(bar.width <= bar.room, `the title is cut: ${bar.width} of ${bar.room}`);
      // k = 1,000,000 steps of a microsecond; a paint is 16.7 ms. Timed from the second change
      // seen: the page starts sampling as soon as its loop runs, while WebKitGTK may still be
      // busy with the page's start, and beside other work one first change came 312 ms late.
      const changes = (await frameChanges(4300)).slice(1);
      const periods = changes.slice(1).map((time, i) => time - changes[i]);
      assert.ok(periods.length >= 2 && periods.every((period) => period > 950 && period < 1100),
        `frames ${periods.map((period) => period.toFixed(0)).join(', ')} ms apart`);
    });

    it('acts on the keys', async () => {
      await openAt(1366, 768);
      await runAtPace();
      await page.keyboard.press('*');
      let slot = await stoppedSlot(page);
      for (const [key, change] of [['.', 1], [' ', 1], ['*', 1], ['/', -1]]) {
        await page.keyboard.press(key);
        slot = wrap(slot + change);
        await waitForSlot(page, slot, ` after '${key}'`);
      }
      for (const [key, direction] of [['+', 'forwards'], ['-', 'backwards'], [',', 'forwards']]) {
        await page.keyboard.press(key);
        assert.equal(await turningOnCanvas(), direction, `after '${key}'`);
      }
    });

    // The direction the engine turns in, from the frames the canvas holds in turn, read between
    // the program's frames rather than at paints: WebKitGTK's paints, in an iframe and beside
    // other work, can be further apart than nine frames of the fastest pace the pointer gives.
    async function turningOnCanvas() {
      const { slotOfHash } = await referenceOf(page);
      const hashes = await page.evaluate(`new Promise((resolve) => {
        const canvas = document.getElementById('Picture1');
        const context = canvas.getContext('2d');
        const hashes = [];
        const sample = () => {
          const hash = (${driver.frameHash})(context.getImageData(0, 0, canvas.width, canvas.height).data);
          if (hashes[hashes.length - 1] !== hash) hashes.push(hash);
          if (hashes.length < 12) setTimeout(sample, 1);
          else resolve(hashes);
        };
        sample();
      })`);
      const slots = hashes.map((hash) => slotOfHash.get(hash));
      const steps = slots.slice(1).map((slot, i) => ((slot - slots[i] + 27) % 18) - 9);
      if (slots.every((slot) => slot !== undefined) && steps.every((step) => step > 0)) return 'forwards';
      if (slots.every((slot) => slot !== undefined) && steps.every((step) => step < 0)) return 'backwards';
      return `neither (slots ${slots})`;
    }

    // The pointer near the picture's bottom right, and the engine at the pace it gives, 11 ms a
    // frame: a stop or a step then acts within that time. A pointer moved to where WebKitGTK
    // already has it (0.5 CSS pixels further) sends no event: each try moves it a pixel. Twelve
    // frames at that pace take 130 ms, at the start's a second each 11 s: under 5 s, beside
    // other work, tells the two apart.
    async function runAtPace() {
      let nudge = 0;
      await until('the engine to run at the pointer\'s pace', async () => {
        nudge = 1 - nudge;
        await moveOverPicture(page, 900 + nudge, 280 + nudge);
        const start = Date.now();
        return (await turningOnCanvas()) === 'forwards' && Date.now() - start < 5000;
      });
    }

    // Each at the ratio of 2: a laptop's whole factor of 2, a tablet's 1, a phone's picture
    // scaled down.
    for (const { what, width, height, factor } of [
      { what: 'a laptop', width: 1366, height: 768, factor: 2 },
      { what: 'a tablet', width: 768, height: 1024, factor: 1 },
      { what: 'a phone', width: 390, height: 844, factor: 0 },
    ]) {
      it(`fits ${what} (${width} × ${height} at 2), crisp, steered by its buttons, and holds still to its end`, async () => {
        const ratio = webkit.ratio;
        await openAt(width, height);
        const still = await pictureBox(page, ratio);
        const canvas = await page.$eval('#Picture1', (element) => [element.width, element.height]);
        const devicePixels = Math.round(still.width * ratio);
        assert.ok(still.x >= 0 && still.x + still.width <= width, `the picture is cut: ${JSON.stringify(still)}`);
        if (factor > 0) assert.equal(devicePixels, 949 * factor, 'the picture in device pixels');
        else {
          assert.ok(canvas[0] < 949, `the canvas holds ${canvas[0]} pixels across`);
          assert.equal(devicePixels, canvas[0], 'device pixels to a canvas pixel');
        }
        await runAtPace();
        const press = async (label) => {
          const at = await page.$eval(`#Controls button[aria-label="${label}"]`, (button) => {
            const box = button.getBoundingClientRect();
            return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
          });
          await page.mouse.click(at.x, at.y);
        };
        await press('Stop, then step forwards');
        let slot = await stoppedSlot(page);
        assert.deepEqual(await pictureBox(page, ratio), still, 'the picture moved when the engine stopped');
        // Crisp: each frame pixel a block of whole device pixels in its colour.
        if (factor > 0) {
          await page.mouse.move(0, 0);
          const shot = driver.decodePng(await page.screenshot());
          assert.equal(shot.width, width * ratio, 'the screenshot in device pixels');
          assert.equal(blockMismatch(shot, reference.frames[slot], factor, {
            left: Math.round(still.x * ratio),
            top: Math.round(still.y * ratio),
          }), undefined);
          await moveOverPicture(page, 900, 280);
        }
        await press('Stop, then step forwards');
        slot = wrap(slot + 1);
        await waitForSlot(page, slot, ' after a second "Stop, then step forwards"');
        await press('Stop, then step back');
        await waitForSlot(page, wrap(slot - 1), ' after "Stop, then step back"');
        await press('Run backwards');
        assert.equal(await turningOnCanvas(), 'backwards', 'after "Run backwards"');
        await press('Run forwards');
        assert.equal(await turningOnCanvas(), 'forwards', 'after "Run forwards"');
        assert.deepEqual(await pictureBox(page, ratio), still, 'the picture moved when the engine ran');
        await page.keyboard.press('Escape');
        await until('the page to say it has ended', () =>
          page.$eval('#Status', (status) => status.textContent.includes('Reload the page to start it again')));
        assert.deepEqual(await pictureBox(page, ratio), still, 'the picture moved when the program ended');
        const hashes = await driver.sampleHashes(page, 60);
        assert.ok(hashes.every((hash) => hash === hashes[0]), 'the picture changed after the end');
        assert.deepEqual(await pictureBox(page, ratio), still, 'the picture moved after the end');
      });
    }
  });
}
