// SPDX-License-Identifier: MIT
// Serves the page on localhost, on a port the system chooses, with the headers that isolate it
// from other origins (COOP and COEP): only an isolated page gets the browser's fine clock (a few
// microseconds instead of 0.1 or 1 ms).
//
//     node scripts/serve_page.js PAGE.html        prints the page's address, serves until ended
'use strict';
const fs = require('fs');
const http = require('http');

const isolation = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

// Resolves to { url, close } once the server listens; the page is read once, at start.
function servePage(file) {
  const page = fs.readFileSync(file);
  const server = http.createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    if (path !== '/' && path !== '/zaveth-engine.html') {
      response.writeHead(404, isolation).end();
      return;
    }
    response.writeHead(200, {
      ...isolation,
      'Content-Type': 'text/html; charset=utf-8',
      'Content-Length': page.length,
      'Cache-Control': 'no-store',
    });
    response.end(request.method === 'HEAD' ? undefined : page);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/zaveth-engine.html`,
        // A browser keeps its connection open for the next request; closing ends it too.
        close: () =>
          new Promise((done) => {
            server.close(done);
            server.closeAllConnections();
          }),
      });
    });
  });
}

module.exports = { servePage };

if (require.main === module) {
  if (process.argv.length !== 3) {
    console.error('usage: node scripts/serve_page.js PAGE.html');
    process.exit(2);
  }
  servePage(process.argv[2]).then(({ url }) => console.log(url));
}
