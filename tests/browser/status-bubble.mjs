// Points the real X pointer at a link of a page in a browser window on the current X display
// and photographs the screen, so the address the browser itself shows for the link (Chromium's
// status bubble, Firefox's status panel, both at the window's bottom left) can be looked at.
// Run it through status-bubble.sh, which starts the X server.
//
// Usage: node status-bubble.mjs [--browser chromium|firefox] [--link SELECTOR]
//            [--pref NAME=VALUE]... [--same-as OTHER-PAGE] [--context-menu] PAGE OUT.png
// The page is served from its folder on 127.0.0.1. Prints what it measured as JSON: the
// link's resolved address, what window.status read, where the bubble is drawn, and whether it
// appeared (its corner of the screen changed when the pointer came over the link). With
// --same-as, the same link of OTHER-PAGE is hovered too and `sameBubble` says whether the
// bubble's corner of the screen was identical, pixel for pixel. With --context-menu, the
// browser's own context menu is first opened over the link with a real right click,
// photographed (OUT-menu.png) and dismissed with Escape; `contextMenu` reports the link's
// href while it was open and after.
// Exit status: 0 measured (the bubble appeared), 1 it did not or something failed, 2 usage.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { browserKinds, freshProfile } from './browsers.mjs';
import { startServers } from './servers.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function usage(message) {
    console.error(`status-bubble.mjs: ${message}`);
    console.error(
        'Usage: node status-bubble.mjs [--browser chromium|firefox] [--link SELECTOR] [--pref NAME=VALUE]... [--same-as OTHER-PAGE] [--context-menu] PAGE OUT.png',
    );
    process.exit(2);
}

const options = { browser: 'chromium', link: 'a[href]', prefs: {}, sameAs: null, contextMenu: false, files: [] };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; ++i) {
    const value = () => argv[++i] ?? usage(`${argv[i - 1]} needs a value`);
    switch (argv[i]) {
    case '--browser': options.browser = value(); break;
    case '--link': options.link = value(); break;
    case '--same-as': options.sameAs = value(); break;
    case '--context-menu': options.contextMenu = true; break;
    case '--pref': {
        const [name, ...rest] = value().split('=');
        const text = rest.join('=');
        options.prefs[name] = text === 'true' ? true : text === 'false' ? false : /^-?\d+$/.test(text) ? Number(text) : text;
        break;
    }
    default:
        if (argv[i].startsWith('--'))
            usage(`unknown option ${argv[i]}`);
        options.files.push(argv[i]);
    }
}
if (options.files.length !== 2)
    usage('PAGE and OUT.png are required');
const info = browserKinds[options.browser] ?? usage(`unknown browser ${options.browser}`);
if (Object.keys(options.prefs).length && options.browser !== 'firefox')
    usage('--pref is for Firefox');
const [pagePath, outPath] = options.files.map((file) => path.resolve(file));
const executable = info.executable();
if (!executable) {
    console.log(`SKIP: ${info.label} is not installed (scripts/deps installs Debian's ${info.package})`);
    process.exit(77);
}
if (!process.env.DISPLAY)
    usage('no X display (status-bubble.sh starts one)');

// The screen as raw pixels, the whole of it or a part (x, y, width, height).
function grab(region) {
    const crop = region ? ['-crop', `${region.width}x${region.height}+${region.x}+${region.y}`, '+repage'] : [];
    return execFileSync('import', ['-silent', '-window', 'root', ...crop, 'rgb:-'], { maxBuffer: 64 << 20 });
}

// Waits until the region shows something other than `before` and then holds still (the
// bubble fades in); gives the last picture, or null if it never changed.
async function settledChange(region, before) {
    let last = null;
    for (let tries = 0; tries < 100; ++tries) {
        const now = grab(region);
        if (!now.equals(before) && last && now.equals(last))
            return now;
        last = now.equals(before) ? null : now;
        await sleep(100);
    }
    return null;
}

// The bubble's corner as it looks with no bubble in it, captured once on a blank page in the
// same window before any hover. A corner that merely holds still proves nothing: a bubble
// left over from the last hover, or the one shown while a page loads, holds still too, and it
// can show the very address the next hover would.
let emptyCorner = null;

// Where the page's viewport is on the screen. Without a window manager the window has no
// frame: the page starts below the browser's own bar.
function viewportOf(page) {
    return page.evaluate(() => ({
        x: window.screenX,
        y: window.screenY + window.outerHeight - window.innerHeight,
        width: window.innerWidth,
        height: window.innerHeight,
    }));
}

const sameRegion = (a, b) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;

async function captureEmptyCorner(page) {
    await page.goto('about:blank', { waitUntil: 'load' });
    await page.evaluate(() => (document.documentElement.style.background = 'white'));
    execFileSync('xdotool', ['mousemove', '0', '0']);
    // A blank page draws nothing there, but the window may still be settling after its start:
    // take the first picture that two looks half a second apart agree on, window and all.
    let last = null;
    for (let tries = 0; tries < 60; ++tries) {
        const region = bubbleCorner(await viewportOf(page));
        const now = { region, picture: grab(region) };
        if (last && sameRegion(last.region, now.region) && last.picture.equals(now.picture)) {
            emptyCorner = now;
            return;
        }
        last = now;
        await sleep(500);
    }
    throw new Error('the bottom left corner of a blank page never held still');
}

// With the pointer away from every link, waits until the corner is empty again: no bubble
// from an earlier hover, none for a page still loading.
async function waitForEmptyCorner(page, what) {
    execFileSync('xdotool', ['mousemove', '0', '0']);
    let region = null;
    for (let tries = 0; tries < 150; ++tries) {
        region = bubbleCorner(await viewportOf(page));
        if (sameRegion(region, emptyCorner.region) && grab(region).equals(emptyCorner.picture))
            return;
        await sleep(100);
    }
    if (!sameRegion(region, emptyCorner.region))
        throw new Error(`the page's viewport moved after the blank page was captured (${JSON.stringify(region)}, was ${JSON.stringify(emptyCorner.region)})`);
    throw new Error(`the status bubble's corner was still not empty 15 seconds ${what}`);
}

const profile = freshProfile(options.browser);
const launchOptions = info.launchOptions(executable, profile, {
    headless: false,
    args: ['--window-position=0,0', '--window-size=1000,700', '--test-type'],
});
if (options.browser === 'firefox') {
    launchOptions.args = ['--width=1000', '--height=700'];
    launchOptions.extraPrefsFirefox = options.prefs;
} else {
    // No "controlled by automated software" bar over the page.
    launchOptions.ignoreDefaultArgs = ['--enable-automation'];
}

// Opens the browser's context menu over the link with a real right click, photographs it and
// dismisses it with Escape. The link's href attribute is read while the menu is open and
// after it is gone.
async function openAndDismissMenu(page, at, shot) {
    await page.evaluate(() => {
        window.lvMenus = 0;
        addEventListener('contextmenu', () => ++window.lvMenus);
    });
    const readHref = () => page.evaluate((s) => document.querySelector(s).getAttribute('href'), options.link);
    // A part of the screen the menu covers (it opens at the pointer, down and to the right)
    // and the page's links do not.
    const region = { x: at.x + 150, y: at.y + 10, width: 100, height: 150 };
    execFileSync('xdotool', ['mousemove', String(at.x), String(at.y)]);
    await sleep(300);
    const before = grab(region);
    // Pressed and released as a hand does: the button comes up once the menu is there.
    execFileSync('xdotool', ['mousedown', '3']);
    for (let tries = 0; tries < 100 && !(await page.evaluate(() => window.lvMenus)); ++tries)
        await sleep(50);
    const eventFired = (await page.evaluate(() => window.lvMenus)) > 0;
    const menuShown = (await settledChange(region, before)) !== null;
    execFileSync('xdotool', ['mouseup', '3']);
    await sleep(200);
    const hrefWhileOpen = await readHref();
    if (shot)
        execFileSync('import', ['-silent', '-window', 'root', shot]);
    execFileSync('xdotool', ['key', 'Escape']);
    let closed = false;
    for (let tries = 0; tries < 100 && !closed; ++tries) {
        await sleep(50);
        closed = grab(region).equals(before);
    }
    const hrefAfter = await readHref();
    // Away from the link until its bubble is gone (Firefox lets it fade), so the hover that
    // follows shows it afresh.
    await waitForEmptyCorner(page, 'after the context menu');
    return { eventFired, menuShown, closed, hrefWhileOpen, hrefAfter };
}

// Where the bubble is drawn: the bottom left of the page's viewport.
function bubbleCorner(v) {
    return { x: v.x, y: v.y + v.height - 40, width: Math.min(v.width, 700), height: 40 };
}

async function hoverAndShoot(browser, page, file, shot) {
    const served = await startServers(path.dirname(file));
    try {
        const address = `${served.site}/${encodeURIComponent(path.basename(file))}`;
        await page.goto(address, { waitUntil: 'load' });
        // Where the link is on the screen, and its page's viewport.
        const locate = () =>
            page.evaluate((selector) => {
                const anchor = document.querySelector(selector);
                if (!anchor)
                    return null;
                anchor.scrollIntoView({ block: 'center' });
                const box = anchor.getClientRects()[0];
                const top = window.screenY + window.outerHeight - window.innerHeight;
                return {
                    x: Math.round(window.screenX + box.left + box.width / 2),
                    y: Math.round(top + box.top + box.height / 2),
                    viewport: { x: window.screenX, y: top, width: window.innerWidth, height: window.innerHeight },
                };
            }, options.link);
        const pointerState = () =>
            page.evaluate((selector) => {
                const anchor = document.querySelector(selector);
                return { hovered: anchor.matches(':hover'), href: anchor.href, status: String(window.status) };
            }, options.link);
        let geometry = await locate();
        if (!geometry)
            throw new Error(`the page has no ${options.link}`);
        // Chromium shows a bubble of its own while a page loads.
        await waitForEmptyCorner(page, `after ${address} loaded`);
        const contextMenu = shot && options.contextMenu
            ? await openAndDismissMenu(page, geometry, shot.replace(/\.png$/, '') + '-menu.png')
            : undefined;
        // The window can still be settling when the page has loaded, and the pointer's move
        // reaches the page a little later: look again until the pointer is over the link.
        let state = null;
        for (let tries = 0; tries < 50 && !state?.hovered; ++tries) {
            await waitForEmptyCorner(page, 'with the pointer away from the link');
            geometry = await locate();
            execFileSync('xdotool', ['mousemove', String(geometry.x), String(geometry.y)]);
            for (let looks = 0; looks < 10 && !state?.hovered; ++looks) {
                await sleep(50);
                state = await pointerState();
            }
        }
        if (!state.hovered)
            throw new Error(`the X pointer at ${geometry.x},${geometry.y} is not over ${options.link}`);
        const corner = emptyCorner.region;
        const bubble = await settledChange(corner, emptyCorner.picture);
        if (shot)
            execFileSync('import', ['-silent', '-window', 'root', shot]);
        return { page: address, hover: state.href, status: state.status, corner, appeared: bubble !== null, bubble, contextMenu };
    } finally {
        await served.close();
    }
}

let browser;
let exitCode = 1;
try {
    try {
        browser = await puppeteer.launch(launchOptions);
    } catch (error) {
        // A browser that fails to start says nothing about the page: say why, and start it
        // once more (seen once in a loaded test run, never again).
        console.error(`status-bubble.mjs: the browser did not start, trying once more: ${error.message}`);
        await sleep(2000);
        browser = await puppeteer.launch(launchOptions);
    }
    const page = (await browser.pages())[0] ?? (await browser.newPage());
    await captureEmptyCorner(page);
    const measured = await hoverAndShoot(browser, page, pagePath, outPath);
    const report = {
        browser: `${info.label} ${await browser.version()}`,
        prefs: options.prefs,
        page: measured.page,
        link: options.link,
        hover: measured.hover,
        windowStatus: measured.status,
        bubbleCorner: measured.corner,
        bubbleAppeared: measured.appeared,
        screenshot: outPath,
        contextMenu: measured.contextMenu,
    };
    if (options.sameAs) {
        const other = await hoverAndShoot(browser, page, path.resolve(options.sameAs), null);
        report.other = { page: other.page, hover: other.hover, bubbleAppeared: other.appeared };
        report.sameBubble = measured.appeared && other.appeared && measured.bubble.equals(other.bubble);
    }
    console.log(JSON.stringify(report, null, 2));
    exitCode = measured.appeared ? 0 : 1;
} catch (error) {
    console.error(`status-bubble.mjs: ${error.stack || error}`);
    try {
        execFileSync('import', ['-silent', '-window', 'root', outPath]);
        console.error(`status-bubble.mjs: the screen as it was is in ${outPath}`);
    } catch {
        // no screen to keep
    }
} finally {
    await browser?.close().catch(() => {});
    fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(exitCode);
