// SPDX-License-Identifier: MIT
// Takes the pictures of the page in the docs in headless Chromium, the engine run to a standstill
// at one frame: the page at 1100 × 480, or a phone's viewport (390 × 844 at a pixel ratio of 3,
// touch), upright or turned.
//
//     NODE_PATH=tests/web/node_modules node scripts/page_screenshot.js PAGE.html OUTPUT.png [phone|turned]
'use strict';
const { pathToFileURL } = require('url');
const driver = require('../tests/web/page_driver');

const screens = {
  window: { width: 1100, height: 480 },
  phone: { width: 390, height: 844, ratio: 3, mobile: true },
  turned: { width: 844, height: 390, ratio: 3, mobile: true },
};

(async () => {
  const [page_file, output, screen = 'window'] = process.argv.slice(2);
  if (!screens[screen]) throw new Error(`no screen called ${screen}`);
  const browser = await driver.browsers.chromium();
  try {
    const page = await driver.openPage(browser, pathToFileURL(page_file).href, screens[screen]);
    // Run fast, then stopped wherever it is.
    const corner = await driver.pictureToPage(page, 0, 0);
    await page.mouse.move(corner.x, corner.y);
    await page.keyboard.press('*');
    await page.mouse.move(0, 0);
    const shown = async () => (await driver.sampleHashes(page, 6)).every((h, i, all) => h === all[0]);
    while (!(await shown()));
    await page.screenshot({ path: output });
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
