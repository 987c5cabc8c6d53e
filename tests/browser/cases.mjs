// The table the browser tests run: one row per link and way of processing it.
//
//   name     names the row in the report (and, made safe, the folder its page is served from)
//   fixture  a page in fixtures/; {{SHOP}} in it becomes the shop's origin
//   options  linkveil-cli options the copy is processed with (the page's path follows them);
//            null serves the fixture as written
//   link     CSS selector of the anchor under test
//   processed  text the processed page must hold, so a row never passes on an untouched page
//            (rows with options null have none)
//   hover    the address the browser shows while the pointer is over the link
//   status   what window.status reads after the mouse-over (scripts on); omit to not check
//   shop     the one request the shop must record for every way of following ("METHOD URL")
//   redirect (redirect pages) the full address as written in the page, whose redirect page
//            the link must lead to
//   via      (redirect pages) the one file of the site every way of following must fetch on
//            its way to the shop ("METHOD URL"): the redirect page
//   ways     how the link is followed (keys of `ways` in measure.mjs; a way only some
//            browsers can take is passed over in the others)
//
// Placeholders in the expectations: {{SHOP}} the shop's origin (http://127.0.0.1:PORT),
// {{DIR}} the address of the folder the row's page is served from (no trailing slash),
// {{REDIRECT}} the redirect page of the row's `redirect` address relative to the page
// (FOLDER/HOST-HASH.html, the name worked out by run.mjs from the naming rule).
// A new mode adds its rows here: its options, and what hover and the shop must show.

// The two handlers the default mode puts before an anchor's closing '>'.
const statusHandlers = (short) =>
    ` onMouseOver="window.status='${short}';return true;" onMouseOut="window.status=' ';return true;"`;

// What --short-links puts before them: the full address, and the handlers that put it back.
const shortBlock = (full, quote = '"') =>
    ` data-lv-href=${quote}${full}${quote}` +
    ` onMouseDown="var a=this;a.lvShort=a.lvShort||a.getAttribute('href');a.href=a.dataset.lvHref;` +
    `if(event.type!='mousedown')setTimeout(function(){a.href=a.lvShort})"` +
    ` onMouseUp="onmousedown(event)" onClick="onmousedown(event)"` +
    ` onContextMenu="onmousedown(event)"`;

// What --redirect-folder puts before them: a marker, the href now leading to the redirect page.
const redirectMark = ' data-lv-redirect';

const everyWay = ['left', 'middle', 'ctrl', 'enter', 'noscript'];
// Short links need scripts: every way but the scripts-off one, the context menu, and a drag
// (Chromium), which only mouse down can serve.
const shortWays = ['left', 'middle', 'ctrl', 'enter', 'context', 'drag'];

export const cases = [
    {
        name: 'default, absolute address in double quotes',
        fixture: 'shop-links.html',
        options: [],
        link: '#double',
        processed: `<a id="double" href="{{SHOP}}/item.php?id=7&ref=42"${statusHandlers('{{SHOP}}')}>`,
        hover: '{{SHOP}}/item.php?id=7&ref=42',
        status: '{{SHOP}}',
        shop: 'GET {{SHOP}}/item.php?id=7&ref=42',
        ways: everyWay,
    },
    {
        name: 'default, single quotes and an entity',
        fixture: 'shop-links.html',
        options: [],
        link: '#entity',
        processed: `<a id="entity" href='{{SHOP}}/item.php?id=7&amp;ref=42'${statusHandlers('{{SHOP}}')}>`,
        hover: '{{SHOP}}/item.php?id=7&ref=42',
        status: '{{SHOP}}',
        shop: 'GET {{SHOP}}/item.php?id=7&ref=42',
        ways: everyWay,
    },
    {
        name: 'default, unquoted address',
        fixture: 'shop-links.html',
        options: [],
        link: '#unquoted',
        processed: `<a id="unquoted" href={{SHOP}}/item.php?id=7&ref=42${statusHandlers('{{SHOP}}')}>`,
        hover: '{{SHOP}}/item.php?id=7&ref=42',
        status: '{{SHOP}}',
        shop: 'GET {{SHOP}}/item.php?id=7&ref=42',
        ways: everyWay,
    },
    {
        name: 'default, relative address of the site',
        fixture: 'shop-links.html',
        options: [],
        link: '#relative',
        processed: `<a id="relative" href="go.php?id=7&ref=42"${statusHandlers('go.php')}>`,
        hover: '{{DIR}}/go.php?id=7&ref=42',
        status: 'go.php',
        shop: 'GET {{DIR}}/go.php?id=7&ref=42',
        ways: everyWay,
    },
    {
        name: 'short links, absolute address in double quotes',
        fixture: 'shop-links.html',
        options: ['--short-links'],
        link: '#double',
        processed: `<a id="double" href="{{SHOP}}"${shortBlock('{{SHOP}}/item.php?id=7&ref=42')}${statusHandlers('{{SHOP}}')}>`,
        hover: '{{SHOP}}/',
        status: '{{SHOP}}',
        shop: 'GET {{SHOP}}/item.php?id=7&ref=42',
        ways: shortWays,
    },
    {
        name: 'short links, single quotes and an entity',
        fixture: 'shop-links.html',
        options: ['--short-links'],
        link: '#entity',
        processed: `<a id="entity" href='{{SHOP}}'${shortBlock('{{SHOP}}/item.php?id=7&amp;ref=42', "'")}${statusHandlers('{{SHOP}}')}>`,
        hover: '{{SHOP}}/',
        status: '{{SHOP}}',
        shop: 'GET {{SHOP}}/item.php?id=7&ref=42',
        ways: shortWays,
    },
    {
        name: 'short links, unquoted address',
        fixture: 'shop-links.html',
        options: ['--short-links'],
        link: '#unquoted',
        processed: `<a id="unquoted" href={{SHOP}}${shortBlock('{{SHOP}}/item.php?id=7&ref=42', '')}${statusHandlers('{{SHOP}}')}>`,
        hover: '{{SHOP}}/',
        status: '{{SHOP}}',
        shop: 'GET {{SHOP}}/item.php?id=7&ref=42',
        ways: shortWays,
    },
    {
        name: 'short links, relative address of the site',
        fixture: 'shop-links.html',
        options: ['--short-links'],
        link: '#relative',
        processed: `<a id="relative" href="go.php"${shortBlock('go.php?id=7&ref=42')}${statusHandlers('go.php')}>`,
        hover: '{{DIR}}/go.php',
        status: 'go.php',
        shop: 'GET {{DIR}}/go.php?id=7&ref=42',
        ways: shortWays,
    },
    // The trade-off, measured: with scripts off nothing puts the full address back.
    {
        name: 'short links, scripts off',
        fixture: 'shop-links.html',
        options: ['--short-links'],
        link: '#double',
        processed: `<a id="double" href="{{SHOP}}"${shortBlock('{{SHOP}}/item.php?id=7&ref=42')}`,
        hover: '{{SHOP}}/',
        status: '{{SHOP}}',
        shop: 'GET {{SHOP}}/',
        ways: ['noscript'],
    },
    // A link with its own click handler keeps its href: handlers only.
    {
        name: 'short links, a link with its own click handler',
        fixture: 'shop-links.html',
        options: ['--short-links'],
        link: '#own',
        processed: `<a id="own" href="{{SHOP}}/item.php?id=7&ref=42" onclick="this.dataset.seen='yes'"${statusHandlers('{{SHOP}}')}>`,
        hover: '{{SHOP}}/item.php?id=7&ref=42',
        status: '{{SHOP}}',
        shop: 'GET {{SHOP}}/item.php?id=7&ref=42',
        ways: ['left', 'middle', 'enter'],
    },
    {
        name: 'sponsored, rel added',
        fixture: 'shop-links.html',
        options: ['--sponsored'],
        link: '#double',
        processed: `<a id="double" href="{{SHOP}}/item.php?id=7&ref=42" rel="sponsored" data-lv-rel="added"${statusHandlers('{{SHOP}}')}>`,
        hover: '{{SHOP}}/item.php?id=7&ref=42',
        status: '{{SHOP}}',
        shop: 'GET {{SHOP}}/item.php?id=7&ref=42',
        ways: [...everyWay, 'context', 'drag'],
    },
    {
        name: 'sponsored with short links, rel merged',
        fixture: 'shop-links.html',
        options: ['--sponsored', '--short-links'],
        link: '#nofollow',
        processed: `<a id="nofollow" href="{{SHOP}}" rel="nofollow sponsored" data-lv-rel="merged"${shortBlock('{{SHOP}}/item.php?id=7&ref=42')}${statusHandlers('{{SHOP}}')}>`,
        hover: '{{SHOP}}/',
        status: '{{SHOP}}',
        shop: 'GET {{SHOP}}/item.php?id=7&ref=42',
        ways: shortWays,
    },
    // Redirect pages: the link leads to a page of the site's own go/ folder, which forwards
    // to the shop (script and refresh, so scripts off too) without staying in the history.
    {
        name: 'redirect pages, absolute address in double quotes',
        fixture: 'shop-links.html',
        options: ['--redirect-folder', 'go'],
        link: '#double',
        redirect: '{{SHOP}}/item.php?id=7&ref=42',
        processed: `<a id="double" href="{{REDIRECT}}"${redirectMark}${statusHandlers('{{SHOP}}')}>`,
        hover: '{{DIR}}/{{REDIRECT}}',
        status: '{{SHOP}}',
        via: 'GET {{DIR}}/{{REDIRECT}}',
        shop: 'GET {{SHOP}}/item.php?id=7&ref=42',
        ways: everyWay,
    },
    {
        name: 'redirect pages, single quotes and an entity',
        fixture: 'shop-links.html',
        options: ['--redirect-folder', 'go'],
        link: '#entity',
        redirect: '{{SHOP}}/item.php?id=7&amp;ref=42',
        processed: `<a id="entity" href='{{REDIRECT}}'${redirectMark}${statusHandlers('{{SHOP}}')}>`,
        hover: '{{DIR}}/{{REDIRECT}}',
        status: '{{SHOP}}',
        via: 'GET {{DIR}}/{{REDIRECT}}',
        shop: 'GET {{SHOP}}/item.php?id=7&ref=42',
        ways: everyWay,
    },
    {
        name: 'redirect pages, unquoted address',
        fixture: 'shop-links.html',
        options: ['--redirect-folder', 'go'],
        link: '#unquoted',
        redirect: '{{SHOP}}/item.php?id=7&ref=42',
        processed: `<a id="unquoted" href={{REDIRECT}}${redirectMark}${statusHandlers('{{SHOP}}')}>`,
        hover: '{{DIR}}/{{REDIRECT}}',
        status: '{{SHOP}}',
        via: 'GET {{DIR}}/{{REDIRECT}}',
        shop: 'GET {{SHOP}}/item.php?id=7&ref=42',
        ways: everyWay,
    },
    // Only absolute addresses get redirect pages: the site's own script keeps the handlers.
    {
        name: 'redirect pages, relative address of the site',
        fixture: 'shop-links.html',
        options: ['--redirect-folder', 'go'],
        link: '#relative',
        processed: `<a id="relative" href="go.php?id=7&ref=42"${statusHandlers('go.php')}>`,
        hover: '{{DIR}}/go.php?id=7&ref=42',
        status: 'go.php',
        shop: 'GET {{DIR}}/go.php?id=7&ref=42',
        ways: everyWay,
    },
    {
        name: 'redirect pages with sponsored, rel merged',
        fixture: 'shop-links.html',
        options: ['--redirect-folder', 'go', '--sponsored'],
        link: '#nofollow',
        redirect: '{{SHOP}}/item.php?id=7&ref=42',
        processed: `<a id="nofollow" href="{{REDIRECT}}" rel="nofollow sponsored" data-lv-rel="merged"${redirectMark}${statusHandlers('{{SHOP}}')}>`,
        hover: '{{DIR}}/{{REDIRECT}}',
        status: '{{SHOP}}',
        via: 'GET {{DIR}}/{{REDIRECT}}',
        shop: 'GET {{SHOP}}/item.php?id=7&ref=42',
        ways: everyWay,
    },
    // With short links too, absolute addresses still get redirect pages (no data-lv-href)...
    {
        name: 'redirect pages with short links, absolute address',
        fixture: 'shop-links.html',
        options: ['--redirect-folder', 'go', '--short-links'],
        link: '#double',
        redirect: '{{SHOP}}/item.php?id=7&ref=42',
        processed: `<a id="double" href="{{REDIRECT}}"${redirectMark}${statusHandlers('{{SHOP}}')}>`,
        hover: '{{DIR}}/{{REDIRECT}}',
        status: '{{SHOP}}',
        via: 'GET {{DIR}}/{{REDIRECT}}',
        shop: 'GET {{SHOP}}/item.php?id=7&ref=42',
        ways: everyWay,
    },
    // ...and the site's own relative script becomes a short link.
    {
        name: 'redirect pages with short links, relative address of the site',
        fixture: 'shop-links.html',
        options: ['--redirect-folder', 'go', '--short-links'],
        link: '#relative',
        processed: `<a id="relative" href="go.php"${shortBlock('go.php?id=7&ref=42')}${statusHandlers('go.php')}>`,
        hover: '{{DIR}}/go.php',
        status: 'go.php',
        shop: 'GET {{DIR}}/go.php?id=7&ref=42',
        ways: shortWays,
    },
    // The harness itself: a hand-written page whose link shows one address and leads to
    // another shows that hover and each way of following are measured apart, and that a
    // page which does not put its link back after use would be caught.
    {
        name: 'harness check, link changed on use',
        fixture: 'harness-check.html',
        options: null,
        link: '#swap',
        hover: '{{SHOP}}/',
        shop: 'GET {{SHOP}}/item.php?id=7&ref=42',
        ways: ['left', 'middle', 'ctrl', 'enter'],
    },
];
