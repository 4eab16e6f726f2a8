// SPDX-License-Identifier: MIT
// Drives Debian's WebKitGTK for the page's tests: WebKitWebDriver, which runs WebKit's MiniBrowser
// on a private Xvfb, spoken to in WebDriver's plain HTTP. GDK_SCALE=2 gives the browser a device
// pixel ratio of 2. What a page object offers here is the little the tests use of puppeteer's.
//
// WebKitGTK emulates no touch screen and no phone: a tablet's size is its window's, a phone's
// (narrower than MiniBrowser's window can be) an iframe's, and the mouse is the pointer.
'use strict';
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');

const miniBrowser = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
  '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.0/MiniBrowser'].find((file) => fs.existsSync(file));
const ratio = 2;

// Each process runs in a group of its own, noted where ZAVETH_BROWSER_GROUPS says, so that
// whoever runs the tests can end what a killed test left.
function started(program, args, options) {
  const child = spawn(program, args, { detached: true, ...options });
  if (process.env.ZAVETH_BROWSER_GROUPS)
    fs.appendFileSync(process.env.ZAVETH_BROWSER_GROUPS, `${child.pid}\n`);
  return child;
}

// Ends a process's group, and waits for the process itself.
async function end(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    // It has ended already.
  }
  await exited;
}

// An Xvfb of its own, with the display number it chose itself.
async function startDisplay(folder) {
  const numberFile = path.join(folder, 'display');
  const out = fs.openSync(numberFile, 'w');
  // Room for a tablet's window at ratio 2, and then some.
  const xvfb = started('Xvfb', ['-displayfd', '3', '-screen', '0', '3200x2400x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', out] });
  fs.closeSync(out);
  for (let wait = 0; wait < 200; ++wait) {
    const number = fs.readFileSync(numberFile, 'utf8').trim();
    if (number !== '') return { xvfb, display: `:${number}` };
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  await end(xvfb);
  throw new Error('Xvfb gave no display number');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

class WebDriverError extends Error {}

async function request(base, method, where, body) {
  const response = await fetch(base + where, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json();
  if (!response.ok)
    throw new WebDriverError(`${method} ${where}: ${answer.value.error}: ${answer.value.message}`);
  return answer.value;
}

// The one page of a MiniBrowser window.
class Page {
  constructor(session) {
    this.session = session;
    const page = this;
    this.keyboard = {
      press: (key) => page.keys([{ type: 'keyDown', value: keyOf(key) }, { type: 'keyUp', value: keyOf(key) }]),
    };
    this.mouse = {
      move: (x, y) => page.pointer([{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0 }]),
      click: (x, y) =>
        page.pointer([
          { type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0 },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerUp', button: 0 },
        ]),
    };
  }

  call(method, where, body) {
    return this.session.call(method, where, body);
  }

  // Runs `fn` (a function, or an expression's text) in the page, and gives what it gives once
  // that has settled, as puppeteer's evaluate does.
  async evaluate(fn, ...args) {
    const call = typeof fn === 'function' ? `(${fn}).apply(null, given)` : `(${fn})`;
    const script = `const done = arguments[arguments.length - 1];
      const given = Array.from(arguments).slice(0, -1);
      Promise.resolve().then(() => ${call})
        .then((value) => done({ value }), (error) => done({ error: String(error) }));`;
    const result = await this.call('POST', '/execute/async', { script, args });
    if (result.error) throw new Error(result.error);
    return result.value;
  }

  async $eval(selector, fn, ...args) {
    return this.evaluate(
      `(${fn})(document.querySelector(${JSON.stringify(selector)}), ...${JSON.stringify(args)})`);
  }

  // Runs a script's text in the page as a <script> of its own (the page allows no eval).
  async run(text) {
    return this.evaluate((source) => {
      const script = document.createElement('script');
      script.textContent = source;
      document.head.appendChild(script);
      script.remove();
    }, text);
  }

  keys(actions) {
    return this.call('POST', '/actions', { actions: [{ type: 'key', id: 'keys', actions }] });
  }

  pointer(actions) {
    return this.call('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
    });
  }

  async goto(url) {
    await this.call('POST', '/url', { url });
  }

  // Scripts run, and keys go, in the page's first iframe from now on, until the next goto.
  async enterFrame() {
    await this.call('POST', '/frame', { id: 0 });
    await this.evaluate(() => window.focus());
  }

  // The window's inside at `width` × `height` CSS pixels.
  async setViewport({ width, height }) {
    for (let attempt = 0; attempt < 3; ++attempt) {
      const inner = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
      if (inner[0] === width && inner[1] === height) return;
      const outer = await this.call('GET', '/window/rect');
      await this.call('POST', '/window/rect', {
        width: outer.width + width - inner[0],
        height: outer.height + height - inner[1],
      });
    }
    const inner = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
    if (inner[0] !== width || inner[1] !== height)
      throw new Error(`the window's inside is ${inner.join(' × ')}, not ${width} × ${height}`);
  }

  // The whole window's inside as a PNG, in device pixels.
  async screenshot() {
    return Buffer.from(await this.call('GET', '/screenshot'), 'base64');
  }
}

// WebDriver's keys: a character is itself, Esc is U+E00C.
function keyOf(key) {
  return key === 'Escape' ? '\uE00C' : key;
}

// A MiniBrowser on a display of its own, with the one page the tests drive.
async function launch() {
  if (!miniBrowser) throw new Error("WebKitGTK's MiniBrowser is missing: install webkit2gtk-driver");
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zaveth-webkit-'));
  const { xvfb, display } = await startDisplay(folder);
  const port = await freePort();
  const driver = started('WebKitWebDriver', [`--port=${port}`], {
    stdio: 'ignore',
    env: { ...process.env, DISPLAY: display, GDK_SCALE: String(ratio), GDK_BACKEND: 'x11',
      // No session bus: one would be started for the browser and outlive it.
      DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/zaveth-webkit-has-no-bus' },
  });
  const base = `http://127.0.0.1:${port}`;
  const close = async () => {
    await end(driver);
    await end(xvfb);
    fs.rmSync(folder, { recursive: true, force: true });
  };
  try {
    let session;
    for (let attempt = 0; !session; ++attempt) {
      try {
        session = await request(base, 'POST', '/session', {
          capabilities: {
            alwaysMatch: {
              'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
            },
          },
        });
      } catch (error) {
        if (error instanceof WebDriverError || attempt > 100) throw error;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
    const where = `${base}/session/${session.sessionId}`;
    const page = new Page({ call: (method, what, body) => request(where, method, what, body) });
    return {
      page,
      ratio,
      close: async () => {
        await request(where, 'DELETE', '').catch(() => {});
        await close();
      },
    };
  } catch (error) {
    await close();
    throw error;
  }
}

module.exports = { launch, ratio };
