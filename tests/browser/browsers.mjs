// The browsers the tests drive: Debian's own builds, found where the packages put them (or
// named by LINKVEIL_CHROMIUM / LINKVEIL_FIREFOX), never downloaded.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

function firstExecutable(candidates) {
    for (const candidate of candidates) {
        if (!candidate)
            continue;
        try {
            fs.accessSync(candidate, fs.constants.X_OK);
            return candidate;
        } catch {
            // try the next one
        }
    }
    return null;
}

// Chromium as root needs --no-sandbox. The rest keep a fresh profile from reaching out to
// the network at start-up: on a machine without one, those connections are refused and
// some of them stall the start.
export const chromiumFlags = [
    '--no-sandbox',
    '--disable-gpu',
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
];

export const browserKinds = {
    chromium: {
        label: 'Chromium',
        executable: () => firstExecutable([process.env.LINKVEIL_CHROMIUM, '/usr/bin/chromium']),
        package: 'chromium',
        launchOptions: (executablePath, userDataDir, { headless = true, args = [] } = {}) => ({
            executablePath,
            headless,
            userDataDir,
            args: [...chromiumFlags, ...args],
            defaultViewport: headless ? { width: 1000, height: 700 } : null,
        }),
        // Scripts can be switched off tab by tab (Emulation.setScriptExecutionDisabled).
        scriptsOffPerTab: true,
    },
    firefox: {
        label: 'Firefox',
        executable: () =>
            firstExecutable([process.env.LINKVEIL_FIREFOX, '/usr/bin/firefox-esr', '/usr/bin/firefox']),
        package: 'firefox-esr',
        // Driven through WebDriver BiDi, Firefox's own remote protocol.
        launchOptions: (executablePath, userDataDir, { headless = true, scriptsOff = false } = {}) => ({
            browser: 'firefox',
            executablePath,
            headless,
            userDataDir,
            defaultViewport: { width: 1000, height: 700 },
            extraPrefsFirefox: scriptsOff ? { 'javascript.enabled': false } : {},
        }),
        // The ESR's WebDriver BiDi has no emulation.setScriptingEnabled, so scripts are
        // switched off for a whole second instance through its preference instead.
        scriptsOffPerTab: false,
    },
};

// A fresh profile folder for one launch; the caller removes it.
export function freshProfile(kind) {
    return fs.mkdtempSync(path.join(os.tmpdir(), `linkveil-${kind}-`));
}
