// Pages processed by the real linkveil-cli, served from 127.0.0.1 and opened in the installed
// browsers: for every row of cases.mjs, the address shown on hover and where each way of
// following the link leads, checked against the row and printed as a report.
//
// Usage: node run.mjs --cli PATH [--browser chromium|firefox]... [--only TEXT] [--report FILE]
// Exit status: 0 every row as expected, 1 a difference or failure, 2 usage error,
// 77 nothing could be run (no browser, or the npm packages are not installed).

import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { browserKinds, freshProfile } from './browsers.mjs';
import { cases } from './cases.mjs';
import { follow, ways } from './measure.mjs';
import { startServers } from './servers.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const skip = 77;

function usage(message) {
    console.error(`run.mjs: ${message}`);
    console.error('Usage: node run.mjs --cli PATH [--browser chromium|firefox]... [--only TEXT] [--report FILE]');
    process.exit(2);
}

function parseArguments(argv) {
    const options = { browsers: [], only: null, report: null, cli: null };
    for (let i = 0; i < argv.length; ++i) {
        const value = () => argv[++i] ?? usage(`${argv[i - 1]} needs a value`);
        switch (argv[i]) {
        case '--cli': options.cli = value(); break;
        case '--browser': options.browsers.push(value()); break;
        case '--only': options.only = value(); break;
        case '--report': options.report = value(); break;
        default: usage(`unknown argument ${argv[i]}`);
        }
    }
    if (!options.cli)
        usage('--cli is required');
    if (!options.browsers.length)
        options.browsers = Object.keys(browserKinds);
    for (const kind of options.browsers)
        if (!browserKinds[kind])
            usage(`unknown browser ${kind}`);
    return options;
}

const folderOf = (row) => row.name.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');
// The name linkveil-cli gives the redirect page of an address as written in the page: its
// host folded to a-z, 0-9 and '-' (at most 40 bytes), a '-', and the first 10 hex digits of
// the SHA-256 of the address. Worked out here from that rule, not read from the program's
// map, so a row fails when the name differs.
function redirectName(address) {
    const authority = /^[\t\n\f\r ]*(?:[A-Za-z][A-Za-z0-9+.-]*:)?\/\/([^/?#\\]*)/.exec(address)?.[1] ?? '';
    const host = authority.slice(authority.lastIndexOf('@') + 1).replace(/:\d*$/, '');
    const folded = host.toLowerCase().replace(/[^a-z0-9]/g, '-').slice(0, 40) || 'link';
    const hash = crypto.createHash('sha256').update(Buffer.from(address, 'latin1')).digest('hex');
    return `${folded}-${hash.slice(0, 10)}.html`;
}

// The redirect page of the row's address, relative to its page: FOLDER/NAME.
function redirectPage(row, values) {
    const at = row.options.indexOf('--redirect-folder');
    if (at < 0)
        throw new Error(`${row.name}: a row with a redirect address needs --redirect-folder in its options`);
    return `${row.options[at + 1]}/${redirectName(fill(row.redirect, values))}`;
}

const fill = (text, values) => text.replace(/\{\{(\w+)\}\}/g, (whole, key) => values[key] ?? whole);

// Copies the row's fixture into its own folder and processes it with the real program.
function prepare(row, siteRoot, cli, servers) {
    const folder = path.join(siteRoot, folderOf(row));
    fs.mkdirSync(folder, { recursive: true });
    const page = path.join(folder, row.fixture);
    const values = { SHOP: servers.shop, DIR: `${servers.site}/${folderOf(row)}` };
    if (row.redirect !== undefined)
        values.REDIRECT = redirectPage(row, values);
    fs.writeFileSync(page, fill(fs.readFileSync(path.join(here, 'fixtures', row.fixture), 'latin1'), values), 'latin1');
    let command = 'served as written';
    if (row.options !== null) {
        command = ['linkveil-cli', ...row.options, row.fixture].join(' ');
        const run = spawnSync(cli, [...row.options, page], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
        if (run.status !== 0)
            throw new Error(`${command} exited with ${run.status ?? run.signal}: ${run.stderr}${run.stdout}`);
        const processed = fill(row.processed, values);
        if (!fs.readFileSync(page, 'latin1').includes(processed))
            throw new Error(`${command} did not give ${processed}`);
    }
    return {
        row,
        command,
        pageUrl: `${values.DIR}/${row.fixture}`,
        expected: {
            hover: fill(row.hover, values),
            shop: fill(row.shop, values),
            status: row.status === undefined ? undefined : fill(row.status, values),
            via: row.via === undefined ? undefined : fill(row.via, values),
        },
    };
}

async function loadPuppeteer() {
    try {
        return (await import('puppeteer-core')).default;
    } catch {
        console.log('SKIP: puppeteer-core is not installed in tests/browser/node_modules (scripts/deps installs it)');
        process.exit(skip);
    }
}

async function runBrowser(puppeteer, kind, prepared, servers) {
    const info = browserKinds[kind];
    const executable = info.executable();
    if (!executable)
        return { kind, skipped: `${info.label} is not installed (scripts/deps installs Debian's ${info.package})` };
    const profiles = [];
    const instances = [];
    const launch = async (options) => {
        const profile = freshProfile(kind);
        profiles.push(profile);
        const instance = await puppeteer.launch(info.launchOptions(executable, profile, options));
        instances.push(instance);
        return instance;
    };
    // A second instance with scripts off, for browsers that cannot switch them off per tab;
    // started only when a row needs it.
    let scriptsOffInstance = null;
    const instanceFor = async (way) => {
        if (!way.scriptsOff || info.scriptsOffPerTab)
            return instances[0];
        scriptsOffInstance ??= await launch({ scriptsOff: true });
        return scriptsOffInstance;
    };
    try {
        const browser = await launch();
        const report = { kind, label: info.label, executable, version: await browser.version(), rows: [] };
        for (const item of prepared) {
            const results = [];
            for (const name of item.row.ways) {
                const way = ways[name];
                if (way.browsers && !way.browsers.includes(kind))
                    continue;
                results.push(
                    await follow({
                        browser: await instanceFor(way),
                        scriptsOffPerTab: info.scriptsOffPerTab,
                        servers,
                        pageUrl: item.pageUrl,
                        selector: item.row.link,
                        way,
                        expected: item.expected,
                    }),
                );
            }
            report.rows.push({ name: item.row.name, command: item.command, page: item.pageUrl, results });
        }
        return report;
    } finally {
        for (const instance of instances)
            await instance.close().catch(() => {});
        for (const profile of profiles)
            fs.rmSync(profile, { recursive: true, force: true });
    }
}

function print(report) {
    if (report.skipped) {
        console.log(`SKIP: ${report.skipped}`);
        return 0;
    }
    let failures = 0;
    console.log(`== ${report.label} ${report.version} (${report.executable}, headless)`);
    for (const row of report.rows) {
        console.log(`-- ${row.name}: ${row.command}, served as ${row.page}`);
        for (const r of row.results) {
            const ok = r.problems.length === 0;
            failures += ok ? 0 : 1;
            console.log(`  ${ok ? 'ok  ' : 'FAIL'} ${r.way}`);
            console.log(`       hover ${r.hover ?? '-'} (window.status ${JSON.stringify(r.status ?? null)})`);
            if (r.via?.length)
                console.log(`       on the way the site served ${r.via.join(', ')}`);
            console.log(`       shop recorded ${r.requests?.length ? r.requests.join(', ') : 'nothing'}`);
            if (r.dragged !== undefined)
                console.log(`       dragged as ${r.dragged}`);
            if (r.speculative?.length)
                console.log(`       speculative, not counted: ${r.speculative.join(', ')}`);
            console.log(`       back ${r.back ?? '-'}; hover again ${r.hoverAfter ?? '-'}`);
            if (r.backServed?.length || r.backRequests?.length)
                console.log(`       on Back the site served ${r.backServed.join(', ') || 'nothing'}, the shop recorded ${r.backRequests.join(', ') || 'nothing'}`);
            for (const p of r.problems)
                console.log(`       problem: ${p}`);
        }
    }
    return failures;
}

const options = parseArguments(process.argv.slice(2));
const puppeteer = await loadPuppeteer();
const selected = cases.filter((row) => !options.only || row.name.includes(options.only));
if (!selected.length)
    usage(`no row matches ${options.only}`);

const siteRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'linkveil-site-'));
const servers = await startServers(siteRoot);
let failures = 0;
const reports = [];
try {
    const prepared = selected.map((row) => prepare(row, siteRoot, options.cli, servers));
    for (const kind of options.browsers) {
        const report = await runBrowser(puppeteer, kind, prepared, servers);
        reports.push(report);
        failures += print(report);
    }
} catch (error) {
    console.error(`FAIL: ${error.stack || error}`);
    failures += 1;
} finally {
    await servers.close();
    fs.rmSync(siteRoot, { recursive: true, force: true });
}
if (options.report)
    fs.writeFileSync(options.report, JSON.stringify(reports, null, 2) + '\n');
if (reports.length && reports.every((r) => r.skipped))
    process.exit(skip);
const runs = reports.flatMap((r) => r.rows ?? []).reduce((n, row) => n + row.results.length, 0);
console.log(failures ? `FAIL: ${failures} of ${runs} followed links differ` : `PASS: ${runs} followed links as expected`);
process.exit(failures ? 1 : 0);
