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
  await until(`the frame of slot ${slot}${after}`, async () => (await shownSlot(page)) === slot);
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

    // A phone, the phone turned, a small phone that no whole factor fits, a tablet and a laptop,
    // each in the browser's own emulation, with the device pixels each frame pixel must take
    // across (0: fewer than one, the picture scaled down).
    const screens = [
      { what: 'a phone', width: 390, height: 844, ratio: 3, factor: 1, mobile: true },
      { what: 'a turned phone', width: 844, height: 390, ratio: 3, factor: 2, mobile: true },
      { what: 'a small phone', width: 360, height: 640, ratio: 2, factor: 0, mobile: true },
      { what: 'a tablet', width: 768, height: 1024, ratio: 2, factor: 1, mobile: true },
      { what: 'a laptop', width: 1366, height: 768, ratio: 1, factor: 1, mobile: false },
    ];
    const buttonNames = [
      'Run backwards',
      'Stop, then step back',
      'Stop, then step forwards',
      'Run forwards',
      'End',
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
        for (const { name: label, box } of layout.buttons) {
          assert.ok(box.width >= 44 && box.height >= 44, `"${label}" is ${box.width} × ${box.height}`);
          assertInView(layout, `"${label}"`, box);
        }

        // Each button sends its key's character, at the end of the frame's delay. The pointer
        // near the bottom right (not at the last pixel, which Firefox's whole CSS pixels can miss
        // on a smaller picture): a delay short enough to wait for, about 11 ms, and long enough
        // for each frame to be painted.
        await moveOverPicture(page, 900, 280);
        const start = await framesPut(page);
        await until('the engine to run at its pace', async () => (await framesPut(page)) >= start + 5);
        await pressButton(page, 'Stop, then step forwards', mobile);
        let slot = await stoppedSlot(page);
        await pressButton(page, 'Stop, then step forwards', mobile);
        slot = wrap(slot + 1);
        await waitForSlot(page, slot, ' after a second "Stop, then step forwards"');
        await pressButton(page, 'Stop, then step back', mobile);
        slot = wrap(slot - 1);
        await waitForSlot(page, slot, ' after "Stop, then step back"');
        await pressButton(page, 'Run backwards', mobile);
        assert.equal(await turning(page), 'backwards', 'after "Run backwards"');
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
            assert.deepEqual(await scrollAfterDrag(page, '#Picture1'), { scroll: 0, scale: 1 },
              'a drag over the picture');
            await until('a drag beside the picture to scroll the page', async () =>
              (await scrollAfterDrag(page, '#Help')).scroll > 0);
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
        await pressButton(page, 'End', mobile);
        await assertEnded(page);
      });
    }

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
