// Two small HTTP servers on 127.0.0.1: the site (a folder of pages as they would be uploaded)
// and the shop the affiliate links lead to. The shop records every request it is sent, so a
// test can say exactly which address a browser followed, query and all. They listen on
// different ports so the site and the shop are different origins, as they are on the web.

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const contentTypes = {
    '.html': 'text/html',
    '.htm': 'text/html',
    '.php': 'text/html', // the pages are served as written, the way a static copy of the site is
    '.gif': 'image/gif',
    '.png': 'image/png',
    '.css': 'text/css',
    '.js': 'text/javascript',
};

// Headers that tell a navigation from a speculative fetch or a sub-resource.
const notedHeaders = ['sec-purpose', 'purpose', 'sec-fetch-mode', 'sec-fetch-dest', 'referer'];

function listen(handler) {
    return new Promise((resolve, reject) => {
        const server = http.createServer(handler);
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => resolve(server));
    });
}

function origin(server) {
    return `http://127.0.0.1:${server.address().port}`;
}

const shopPage = '<!DOCTYPE html>\n<title>Shop</title>\n<h1>Shop</h1>\n<p>Item page.</p>\n';

// The shop answers every path with the same small page; a site path that is no file (a
// site's own redirect script such as go.php) counts as a shop request too, since following
// such a link is how a visitor reaches the shop from there.
export async function startServers(siteFolder) {
    const requests = [];
    const served = [];
    const root = path.resolve(siteFolder);
    let siteServer;
    let shopServer;

    const record = (server, request) => {
        const headers = {};
        for (const name of notedHeaders)
            if (request.headers[name] !== undefined)
                headers[name] = request.headers[name];
        requests.push({ method: request.method, url: origin(server) + request.url, headers });
    };
    const answerShop = (server, request, response) => {
        // Browsers ask every origin for its icon; that is no visit.
        if (request.url === '/favicon.ico') {
            response.writeHead(404).end();
            return;
        }
        record(server, request);
        response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
        response.end(request.method === 'HEAD' ? undefined : shopPage);
    };

    siteServer = await listen((request, response) => {
        const { pathname } = new URL(request.url, 'http://site');
        let file;
        try {
            file = path.join(root, decodeURIComponent(pathname));
        } catch {
            response.writeHead(400).end();
            return;
        }
        if (file !== root && !file.startsWith(root + path.sep)) {
            response.writeHead(403).end();
            return;
        }
        fs.stat(file, (error, stats) => {
            if (error || !stats.isFile()) {
                answerShop(siteServer, request, response);
                return;
            }
            served.push({ method: request.method, url: siteOrigin + request.url });
            const type = contentTypes[path.extname(file).toLowerCase()] || 'application/octet-stream';
            response.writeHead(200, { 'Content-Type': type, 'Content-Length': stats.size });
            if (request.method === 'HEAD')
                response.end();
            else
                fs.createReadStream(file).pipe(response);
        });
    });
    const siteOrigin = origin(siteServer);
    shopServer = await listen((request, response) => answerShop(shopServer, request, response));

    return {
        site: origin(siteServer),
        shop: origin(shopServer),
        // Every shop request recorded so far, oldest first.
        requests,
        // Every file of the site served so far (the pages, and redirect pages on the way to
        // the shop), oldest first.
        served,
        close: () =>
            Promise.all(
                [siteServer, shopServer].map(
                    (server) =>
                        new Promise((resolve) => {
                            server.closeAllConnections?.();
                            server.close(() => resolve());
                        }),
                ),
            ),
    };
}
