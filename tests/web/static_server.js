// A static server on 127.0.0.1 at a free port: the site at /, and the
// cases' input folders at /case-input/, from which the page copies each
// case's files into its private storage.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.ttf': 'font/ttf',
  '.json': 'application/json',
  '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

// The file below root that a request's path names, or null when it would
// leave root.
function fileBelow(root, requestPath) {
  const decoded = decodeURIComponent(requestPath);
  const file = path.resolve(root, '.' + decoded);
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  return file;
}

function answer(response, file) {
  fs.stat(file, (error, stats) => {
    if (error || !stats.isFile()) {
      response.writeHead(404, {'Content-Type': 'text/plain'});
      response.end('not found\n');
      return;
    }
    response.writeHead(200, {
      'Content-Type': contentTypes[path.extname(file)] || 'application/octet-stream',
      'Content-Length': stats.size,
      'Cache-Control': 'no-store',
    });
    fs.createReadStream(file).pipe(response);
  });
}

// Starts the server; resolves to {url, close()}.
function startServer(siteDir, caseInputDir) {
  const site = path.resolve(siteDir);
  const inputs = path.resolve(caseInputDir);
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    let file;
    if (url.pathname.startsWith('/case-input/')) {
      file = fileBelow(inputs, url.pathname.slice('/case-input'.length));
    } else {
      file = fileBelow(site, url.pathname.endsWith('/') ? url.pathname + 'index.html' : url.pathname);
    }
    if (!file) {
      response.writeHead(403);
      response.end();
      return;
    }
    answer(response, file);
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        // The browser's idle connections too: closed, the server answers no more.
        close: () => new Promise((done) => {
          server.close(() => done());
          server.closeAllConnections();
        }),
      });
    });
  });
}

module.exports = {startServer};
