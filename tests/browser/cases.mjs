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
//   ways     how the link is followed (keys of `ways` in measure.mjs)
//
// Placeholders in the expectations: {{SHOP}} the shop's origin (http://127.0.0.1:PORT),
// {{DIR}} the address of the folder the row's page is served from (no trailing slash).
// A new mode adds its rows here: its options, and what hover and the shop must show.

// The two handlers the default mode puts before an anchor's closing '>'.
const statusHandlers = (short) =>
    ` onMouseOver="window.status='${short}';return true;" onMouseOut="window.status=' ';return true;"`;

const everyWay = ['left', 'middle', 'ctrl', 'enter', 'noscript'];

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
