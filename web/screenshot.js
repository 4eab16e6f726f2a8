// SPDX-License-Identifier: MIT
// Takes the README's picture of the page in headless Chromium: the page at 1100 × 420, the
// engine run to a standstill at one frame.
//
//     NODE_PATH=web/node_modules node web/screenshot.js PAGE.html OUTPUT.png
'use strict';
const { pathToFileURL } = require('url');
const driver = require('../tests/web/page_driver');

(async () => {
  const [page_file, output] = process.argv.slice(2);
  const browser = await driver.browsers.chromium();
  try {
    const page = await driver.openPage(browser, pathToFileURL(page_file).href, {
      width: 1100,
      height: 420,
    });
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
