// SPDX-License-Identifier: MIT
// Drives the web page in a real browser for the tests and the benchmarks: starts Chromium or
// Firefox, opens the page with a probe that records what the page asks of the browser, and
// reads back what its canvas shows.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const frameWidth = 949;
const frameHeight = 300;
const frameBytes = frameWidth * frameHeight * 4;
const frameCount = 18;

// Each browser runs in a process group of its own; where ZAVETH_BROWSER_GROUPS names a file, the
// group is written there, so that whoever runs the tests can end what a killed test left.
async function noted(launching) {
  const browser = await launching;
  if (process.env.ZAVETH_BROWSER_GROUPS)
    fs.appendFileSync(process.env.ZAVETH_BROWSER_GROUPS, `${browser.process().pid}\n`);
  return browser;
}

// Debian's browsers. Puppeteer drives Chromium through the DevTools protocol and Firefox through
// WebDriver BiDi.
const launchers = {
  chromium: () =>
    puppeteer.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      // Chromium's sandbox refuses to start as root.
      args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
    }),
  firefox: () =>
    puppeteer.launch({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true }),
};
const browsers = {
  chromium: () => noted(launchers.chromium()),
  firefox: () => noted(launchers.firefox()),
};

// Runs in the page before its own script: counts and times the canvas writes, the timers and the
// messages the page uses, so that a test sees every frame put on the canvas and whether anything
// still runs after the end.
function probe() {
  const seen = { frames: [], timers: 0, messages: 0 };
  window.__zavethProbe = seen;
  const putImageData = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    seen.frames.push(performance.now());
    return putImageData.apply(this, args);
  };
  const setTimeoutOfPage = window.setTimeout;
  window.setTimeout = function (...args) {
    seen.timers += 1;
    return setTimeoutOfPage.apply(this, args);
  };
  const postMessage = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (...args) {
    seen.messages += 1;
    return postMessage.apply(this, args);
  };
}

// A 32-bit FNV-1a of the pixels, word by word: the same function names a frame in the page and
// in the test.
function frameHash(bytes) {
  const words = new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4);
  let hash = 0x811c9dc5;
  for (let i = 0; i < words.length; ++i) hash = Math.imul(hash ^ words[i], 16777619) >>> 0;
  return hash;
}

// The desktop program's frames, written by frame_reference.
function loadReferenceFrames(file) {
  const all = fs.readFileSync(file);
  if (all.length !== frameCount * frameBytes)
    throw new Error(`${file}: ${all.length} bytes, not ${frameCount} frames`);
  const frames = [];
  for (let slot = 0; slot < frameCount; ++slot)
    frames.push(all.subarray(slot * frameBytes, (slot + 1) * frameBytes));
  const slotOfHash = new Map(frames.map((frame, slot) => [frameHash(frame), slot]));
  return { frames, slotOfHash };
}

// `requests`, when given, collects the address of every request the page makes. `mobile` is a
// phone's or a tablet's screen: touch, and in Chromium its way with the page's viewport tag
// (Firefox's WebDriver BiDi sets the size, the ratio and touch, and leaves the tag to Firefox for
// Android: its responsive design mode's reading of the tag stops it from setting the size).
async function openPage(
  browser,
  url,
  { ratio = 1, width = 1200, height = 600, touch = false, mobile = false, requests } = {}
) {
  const page = await browser.newPage();
  if (requests) page.on('request', (request) => requests.push(request.url()));
  await page.evaluateOnNewDocument(probe);
  await page.setViewport({
    width,
    height,
    deviceScaleFactor: ratio,
    ...((touch || mobile) && { hasTouch: true }),
    ...(mobile && { isMobile: true }),
  });
  await page.goto(url);
  // The frame loop runs once it puts its first frame after the start-up's: the start-up sets the
  // speed and the motion afresh once it has gathered the frames, after any input before.
  await page.waitForFunction(() => window.__zavethProbe.frames.length >= 2, { timeout: 20000 });
  return page;
}

// The canvas holds the frames at their own size, or scaled down to a smaller picture.
const canvasHashes = `(count) => new Promise((resolve) => {
  const canvas = document.getElementById('Picture1');
  const context = canvas.getContext('2d');
  const hashes = [];
  const sample = () => {
    hashes.push((${frameHash})(context.getImageData(0, 0, canvas.width, canvas.height).data));
    if (hashes.length === count) resolve(hashes);
    else requestAnimationFrame(sample);
  };
  sample();
})`;

// The hashes of what the canvas shows at `count` successive paints of the page (or of a frame
// of it).
async function sampleHashes(page, count) {
  return page.evaluate(`(${canvasHashes})(${count})`);
}

// The canvas's pixels, RGBA rows from the top.
async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const data = document
      .getElementById('Picture1')
      .getContext('2d')
      .getImageData(0, 0, 949, 300).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// Where the canvas lies in the page's CSS pixels.
async function canvasBox(page) {
  return page.evaluate(() => {
    const box = document.getElementById('Picture1').getBoundingClientRect();
    return { x: box.left, y: box.top, width: box.width, height: box.height };
  });
}

// The page position of frame pixel (x, y), a quarter of the way into it: Firefox's WebDriver BiDi
// rounds the pointer's place to whole CSS pixels, and a pixel's centre would round into the next.
async function pictureToPage(page, x, y) {
  const box = await canvasBox(page);
  return {
    x: box.x + ((x + 0.25) * box.width) / frameWidth,
    y: box.y + ((y + 0.25) * box.height) / frameHeight,
  };
}

async function probeOf(page) {
  return page.evaluate(() => ({
    frames: window.__zavethProbe.frames.length,
    timers: window.__zavethProbe.timers,
    messages: window.__zavethProbe.messages,
  }));
}

// Decodes an 8-bit RGBA or RGB PNG, as the browsers' screenshots are.
function decodePng(png) {
  let offset = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('latin1', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 6 && body[9] !== 2) || body[12] !== 0)
        throw new Error('unexpected PNG format');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') data.push(body);
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rgba = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? row[i - channels] : 0;
      const up = previous[i];
      const upLeft = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      row[i] = (row[i] + add) & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      for (let c = 0; c < 3; ++c) rgba[(y * width + x) * 4 + c] = row[x * channels + c];
      rgba[(y * width + x) * 4 + 3] = channels === 4 ? row[x * channels + 3] : 255;
    }
    previous = row;
  }
  return { width, height, rgba };
}

module.exports = {
  browsers,
  frameWidth,
  frameHeight,
  frameCount,
  frameHash,
  loadReferenceFrames,
  openPage,
  sampleHashes,
  canvasPixels,
  canvasBox,
  pictureToPage,
  probeOf,
  decodePng,
  pagePath: (root) => path.join(root, 'build-web', 'zaveth-engine.html'),
};
