// A browser test's session: the renderer's server on a free loopback port and Debian's chromium on its page,
// both stopped however the test ends (the server by its process, the browser through playwright).
import { spawn, execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

// The command line: node TEST.mjs RENDERER EXPLORER_FOLDER (the folder whose node_modules holds playwright-core).
export const [renderer, explorerFolder] = process.argv.slice(2);
const { chromium } = createRequire(join(explorerFolder, "package.json"))("playwright-core");

// Generous: a hang fails the test, a slow machine does not.
export const kPatience = 60000;

// Runs a test on a fresh server and browser and exits 0 when it passes, 1 with one line when it fails.
export async function RunTest(name, test) {
    const scratch = mkdtempSync(join(tmpdir(), "kvirlamo-explorer-"));
    let server, context;
    try {
        server = await StartServer();
        // A fresh profile each time (playwright passes it as --user-data-dir).
        context = await chromium.launchPersistentContext(join(scratch, "profile"), {
            executablePath: "/usr/bin/chromium",
            args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync"],
            viewport: { width: 1280, height: 800 },
            timeout: kPatience,
        });
        await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.address });
        const page = await context.newPage();
        page.setDefaultTimeout(kPatience);
        const pageErrors = [];
        page.on("pageerror", (error) => pageErrors.push(error.message));
        await test({ page, address: server.address, scratch });
        if (pageErrors.length) throw new Error(`the page threw: ${pageErrors[0]}`);
        console.log(`${name}: passed`);
    } catch (error) {
        console.error(`${name}: ${error.stack ?? error}`);
        process.exitCode = 1;
    } finally {
        await context?.close().catch(() => {});
        if (server) await server.Stop();
        rmSync(scratch, { recursive: true, force: true });
    }
}

// kvirlamo-render serve --port 0, and the address of its first line.
function StartServer() {
    const child = spawn(renderer, ["serve", "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
    const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve(signal ?? code)));
    const Stop = async () => {
        if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
        const status = await exited;
        if (status !== 0 && status !== "SIGTERM") throw new Error(`the server ended with ${status} on SIGTERM`);
    };
    return new Promise((resolve, reject) => {
        let output = "";
        const timer = setTimeout(() => { child.kill("SIGKILL"); reject(new Error("the server printed no address")); },
            kPatience);
        child.stdout.on("data", (data) => {
            output += data;
            const line = output.match(/^Kvirlamo explorer: (http:\/\/127\.0\.0\.1:[0-9]+)\/\n/);
            if (line) {
                clearTimeout(timer);
                resolve({ address: line[1], Stop });
            }
        });
        child.on("exit", (code) => {
            clearTimeout(timer);
            reject(new Error(`the server ended with ${code} before it printed its address: ${output}`));
        });
    });
}

// The renderer run with these arguments; its standard error when it fails.
export async function Render(args) {
    await promisify(execFile)(renderer, args, { timeout: kPatience });
}

export async function Fetch(url) {
    const response = await fetch(url, { signal: AbortSignal.timeout(kPatience) });
    if (!response.ok) throw new Error(`${url}: ${response.status} ${await response.text()}`);
    return response;
}

// What a copy button put on the clipboard: some buttons ask the server first, so the clipboard is read
// until it holds a text.
export async function Copied(page, button) {
    await page.evaluate(() => navigator.clipboard.writeText(""));
    await page.click(button);
    for (const deadline = Date.now() + kPatience; Date.now() < deadline;) {
        const text = await page.evaluate(() => navigator.clipboard.readText());
        if (text !== "") return text;
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
    throw new Error(`${button} put nothing on the clipboard`);
}

export function Check(condition, message) {
    if (!condition) throw new Error(message);
}

// The words of a command as a POSIX shell splits them (quotes and backslashes; no expansions).
export function ShellWords(command) {
    const words = [];
    let word = null;
    for (let i = 0; i < command.length; ++i) {
        const c = command[i];
        if (/\s/.test(c)) {
            if (word !== null) words.push(word);
            word = null;
        } else if (c === "'") {
            const end = command.indexOf("'", i + 1);
            word = (word ?? "") + command.slice(i + 1, end);
            i = end;
        } else if (c === '"') {
            let text = "";
            for (++i; command[i] !== '"'; ++i) text += command[i] === "\\" && /["\\$`]/.test(command[i + 1]) ? command[++i] : command[i];
            word = (word ?? "") + text;
        } else if (c === "\\") {
            word = (word ?? "") + command[++i];
        } else {
            word = (word ?? "") + c;
        }
    }
    if (word !== null) words.push(word);
    return words;
}

// A renderer command's arguments with its output sent to another file.
export function RendererArguments(command, output) {
    const words = ShellWords(command);
    Check(/kvirlamo-render$/.test(words[0]), `not a renderer command: ${command}`);
    const args = words.slice(1);
    const o = args.indexOf("-o");
    Check(o >= 0 && o + 1 < args.length, `no -o in ${command}`);
    args[o + 1] = output;
    return args;
}
