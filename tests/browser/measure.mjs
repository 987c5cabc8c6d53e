// What a visitor gets from one link of a served page, measured in a real browser: the address
// shown while the pointer is over it, and where each way of following it leads. Every step
// is real input (pointer moves, button presses, keys) sent through the browser's remote
// protocol, not a script calling click() in the page.

const stepTimeout = 20000; // only keeps a broken run from hanging; a loaded machine is slow

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls until condition() gives a truthy value, and returns it.
async function until(what, condition, timeout = stepTimeout) {
    const end = Date.now() + timeout;
    for (;;) {
        const value = await condition();
        if (value)
            return value;
        if (Date.now() > end)
            throw new Error(`timed out waiting for ${what}`);
        await sleep(50);
    }
}

// The ways of following a link. `tab` says where the shop opens: in the same tab (then Back
// must return to the page), in a new one (then the page must stay as it was), or nowhere.
export const ways = {
    left: {
        label: 'left click',
        tab: 'same',
        act: (page, at) => page.mouse.click(at.x, at.y),
    },
    middle: {
        label: 'middle click',
        tab: 'new',
        act: (page, at) => page.mouse.click(at.x, at.y, { button: 'middle' }),
    },
    ctrl: {
        label: 'ctrl-click',
        tab: 'new',
        act: async (page, at) => {
            await page.keyboard.down('Control');
            try {
                await page.mouse.click(at.x, at.y);
            } finally {
                await page.keyboard.up('Control');
            }
        },
    },
    enter: {
        label: 'Enter on the focused link',
        tab: 'same',
        act: async (page, at, selector) => {
            await page.evaluate((s) => document.querySelector(s).focus(), selector);
            await page.keyboard.press('Enter');
        },
    },
    noscript: {
        label: 'left click, scripts off',
        tab: 'same',
        scriptsOff: true,
        act: (page, at) => page.mouse.click(at.x, at.y),
    },
    // The link dragged out of the page (to the tab strip, another window, a bookmark): the
    // address it carries. Chromium's protocol hands over the drag's data instead of
    // dropping it anywhere; Firefox's has no such step.
    drag: {
        label: 'dragged out of the page',
        tab: 'drag',
        browsers: ['chromium'],
        act: async (page, at) => {
            await page.setDragInterception(true);
            try {
                const data = await page.mouse.drag(at, { x: at.x + 300, y: at.y + 200 });
                return data?.items?.find((item) => item.mimeType === 'text/uri-list')?.data ?? null;
            } finally {
                await page.mouse.up().catch(() => {});
                await page.setDragInterception(false).catch(() => {});
            }
        },
    },
    // Not a way of following: the context menu opened over the link and dismissed. The
    // page must stay, the shop hear nothing, and the link show what it showed before.
    context: {
        label: 'context menu, dismissed with Escape',
        tab: 'none',
        act: async (page, at) => {
            await page.mouse.click(at.x, at.y, { button: 'right' });
            await page.keyboard.press('Escape');
        },
    },
};

// The middle of the link, scrolled into view, in the page's viewport. Worked out here rather
// than with the protocol library's element helpers, which wait on page scripts and so hang
// in a browser whose scripts are off.
async function middleOf(page, selector) {
    const at = await page.evaluate((s) => {
        const anchor = document.querySelector(s);
        if (!anchor)
            return null;
        anchor.scrollIntoView({ block: 'center', inline: 'center' });
        const box = anchor.getClientRects()[0];
        return box ? { x: box.left + box.width / 2, y: box.top + box.height / 2 } : null;
    }, selector);
    if (!at)
        throw new Error(`the page has no visible ${selector}`);
    return at;
}

// Moves the pointer off the link and back onto its middle, so the page sees a fresh
// mouse-over, and reads what the browser would show: the link's resolved address.
async function hover(page, selector) {
    await page.mouse.move(1, 1);
    const at = await middleOf(page, selector);
    await page.mouse.move(at.x, at.y);
    const read = () =>
        page.evaluate((s) => {
            const anchor = document.querySelector(s);
            return { hovered: anchor.matches(':hover'), href: anchor.href, status: String(window.status) };
        }, selector);
    const state = await until(`the pointer to be over ${selector}`, async () => {
        const now = await read();
        return now.hovered && now;
    });
    return { ...state, at };
}

// The address of the document a tab shows, asked of the document itself: after Back, a page
// restored from the back/forward cache is not always reported by the remote protocol.
async function shownAddress(tab) {
    return tab.evaluate(() => location.href).catch(() => tab.url());
}

// Presses Back in a tab. Its own wait is not used: a page restored from the back/forward
// cache ends no navigation in every protocol; the caller polls the shown address instead.
function pressBack(tab) {
    tab.goBack({ timeout: stepTimeout }).catch(() => null);
}

const isSpeculative = (request) =>
    request.headers['sec-purpose'] !== undefined || request.headers.purpose !== undefined;
const describeRequest = (request) => `${request.method} ${request.url}`;

async function loadPage(page, url) {
    await page.goto(url, { waitUntil: 'load', timeout: stepTimeout });
}

// Follows the link one way, in a tab of its own so no way inherits another's history, and
// reports what happened. `expected` holds the resolved hover address, the shop request
// ("METHOD URL"), optionally what window.status reads after the mouse-over, and optionally
// `via`, the one file of the site ("METHOD URL") the visit must fetch on its way to the shop
// (a redirect page); problems lists every difference. With scriptsOffPerTab, a way that needs scripts off switches them
// off in its tab; without, `browser` must be an instance whose scripts are off already.
export async function follow({ browser, scriptsOffPerTab = true, servers, pageUrl, selector, way, expected }) {
    const result = { way: way.label, problems: [] };
    const problem = (text) => result.problems.push(text);
    let tab = null;
    let mark = servers.requests.length;
    let servedMark = servers.served.length;
    const page = await browser.newPage();
    try {
        if (way.scriptsOff && scriptsOffPerTab)
            await page.setJavaScriptEnabled(false);
        await loadPage(page, pageUrl);
        const before = await hover(page, selector);
        result.hover = before.href;
        result.status = before.status;
        if (before.href !== expected.hover)
            problem(`hover showed ${before.href}, expected ${expected.hover}`);
        if (expected.status !== undefined && !way.scriptsOff && before.status !== expected.status)
            problem(`window.status read ${JSON.stringify(before.status)} after the mouse-over, expected ${JSON.stringify(expected.status)}`);
        // The page's own handlers are what tells scripts-off from on.
        if (expected.status !== undefined && way.scriptsOff && before.status === expected.status)
            problem(`the page's mouse-over handler ran although scripts were off`);

        mark = servers.requests.length;
        servedMark = servers.served.length;
        const tabsBefore = new Set(await browser.pages());
        const acted = await way.act(page, before.at, selector);

        if (way.tab === 'drag') {
            const address = expected.shop.replace(/^GET /, '');
            result.dragged = acted;
            result.requests = servers.requests.slice(mark).map(describeRequest);
            result.back = 'stayed on the page';
            if (acted !== address)
                problem(`the link was dragged as ${acted}, expected ${address}`);
            return result;
        }

        if (way.tab === 'none') {
            const after = await hover(page, selector);
            result.hoverAfter = after.href;
            result.requests = servers.requests.slice(mark).map(describeRequest);
            result.back = 'stayed on the page';
            if (result.requests.length)
                problem(`the shop recorded ${result.requests.join(', ')}; expected nothing`);
            const shown = await shownAddress(page);
            if (shown !== pageUrl)
                problem(`the page's tab moved to ${shown}`);
            if (after.href !== result.hover)
                problem(`hovering again showed ${after.href}, before it showed ${result.hover}`);
            return result;
        }

        const navigations = () => servers.requests.slice(mark).filter((r) => !isSpeculative(r));
        const first = await until('the shop to be reached', () => navigations()[0]);
        if (way.tab === 'new') {
            tab = await until('a new tab', async () => (await browser.pages()).find((p) => !tabsBefore.has(p)));
        } else {
            tab = page;
        }
        await until(`the tab to show ${first.url}`, async () => (await shownAddress(tab)) === first.url);
        await until('the shop page to load', () =>
            tab.evaluate(() => document.readyState === 'complete').catch(() => false),
        );
        result.landed = await shownAddress(tab);
        result.requests = navigations().map(describeRequest);
        result.speculative = servers.requests
            .slice(mark)
            .filter(isSpeculative)
            .map((r) => `${describeRequest(r)} (${r.headers['sec-purpose'] || r.headers.purpose})`);
        if (result.requests.length !== 1 || result.requests[0] !== expected.shop)
            problem(`the shop recorded ${result.requests.join(', ')}; expected exactly ${expected.shop}`);
        result.via = servers.served.slice(servedMark).map(describeRequest);
        if (expected.via !== undefined && (result.via.length !== 1 || result.via[0] !== expected.via))
            problem(`on the way the site served ${result.via.join(', ') || 'nothing'}; expected exactly ${expected.via}`);

        if (way.tab === 'same') {
            // Back must lead to the page itself: a page in between (a redirect page kept in
            // the history) would send the visitor to the shop again.
            const backMark = servers.requests.length;
            const backServedMark = servers.served.length;
            pressBack(tab);
            try {
                await until('Back to return to the page', async () => (await shownAddress(page)) === pageUrl);
            } finally {
                result.backServed = servers.served.slice(backServedMark).map(describeRequest);
                result.backRequests = servers.requests.slice(backMark).filter((r) => !isSpeculative(r)).map(describeRequest);
                result.back = await shownAddress(page);
            }
            if (result.backRequests.length)
                problem(`after Back the shop recorded ${result.backRequests.join(', ')}`);
        } else {
            await tab.close();
            tab = null;
            result.back = 'stayed on the page (new tab)';
            const shown = await shownAddress(page);
            if (shown !== pageUrl)
                problem(`the page's tab moved to ${shown}`);
        }
        await until('the page to be ready', () =>
            page.evaluate(() => document.readyState === 'complete').catch(() => false),
        );
        const after = await hover(page, selector);
        result.hoverAfter = after.href;
        if (after.href !== result.hover)
            problem(`hovering again showed ${after.href}, before it showed ${result.hover}`);
    } catch (error) {
        problem(error.message);
        result.requests ??= servers.requests.slice(mark).map(describeRequest);
    } finally {
        if (tab && tab !== page)
            await tab.close().catch(() => {});
        await page.close().catch(() => {});
    }
    return result;
}
