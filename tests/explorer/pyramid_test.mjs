// A pyramid of tiles opened from its own folder as a file:// page: the viewer loads its tiles with none
// failing, zooming in loads the deeper levels, and the tiles that it loaded are their level's picture,
// drawn by the command that each records, cropped as each records.
import { readFileSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { DecodePng, FirstDifference, PngTexts } from "./png_pixels.mjs";
import { Check, Render, ShellWords, explorerFolder, kPatience } from "./explorer_session.mjs";

const { chromium } = createRequire(join(explorerFolder, "package.json"))("playwright-core");

// 2000x1658: levels 0 to 11, the deepest 8 tiles across and 7 down, its last column and row narrower.
const kPoster = ["mandelbrot", "--size", "2000"];
const kDeepest = 11;

// A decoded picture's crop.
function Cropped(picture, x, y, width, height) {
    const rgba = Buffer.alloc(width * height * 4);
    for (let row = 0; row < height; ++row) {
        picture.rgba.copy(rgba, row * width * 4, ((y + row) * picture.width + x) * 4, ((y + row) * picture.width + x + width) * 4);
    }
    return { width, height, rgba };
}

// The tile against its level's picture, drawn from the command that it records and cut as it records.
async function CheckTile(folder, url, scratch) {
    const bytes = readFileSync(new URL(url));
    const texts = PngTexts(bytes);
    const command = ShellWords(texts["Kvirlamo picture"]);
    const [x, y, width, height] = texts["Kvirlamo crop"].split(" ").map(Number);
    const level = join(scratch, "level.png");
    await Render([...command, "-o", level]);
    const difference = FirstDifference(DecodePng(bytes), Cropped(DecodePng(readFileSync(level)), x, y, width, height));
    Check(difference === null, `${url} is not its level's picture cropped at ${x} ${y} ${width} ${height}: ${difference}`);
}

// The level, column and row of the pyramid's tiles among the URLs.
function TilesAmong(urls) {
    return urls.map((url) => [url, url.match(/\/mandelbrot_files\/([0-9]+)\/([0-9]+)_([0-9]+)\.png$/)])
        .filter(([, match]) => match)
        .map(([url, [, level, column, row]]) => ({ url, level: Number(level), column: Number(column), row: Number(row) }));
}

const scratch = mkdtempSync(join(tmpdir(), "kvirlamo-pyramid-"));
let server, browser;
try {
    const folder = join(scratch, "pyramid");
    await Render(["tiles", ...kPoster, "-o", folder]);
    // The browser runs as a server of its own, so that its process is known and stopped by its id.
    server = await chromium.launchServer({
        executablePath: "/usr/bin/chromium",
        args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync"],
        timeout: kPatience,
    });
    browser = await chromium.connect(server.wsEndpoint(), { timeout: kPatience });
    const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
    page.setDefaultTimeout(kPatience);
    const requested = [], failed = [], pageErrors = [];
    page.on("request", (request) => requested.push(request.url()));
    page.on("requestfailed", (request) => failed.push(`${request.url()} (${request.failure()?.errorText})`));
    page.on("pageerror", (error) => pageErrors.push(error.message));
    const fullyLoaded = () => page.waitForFunction(() => window.viewer?.world.getItemAt(0)?.getFullyLoaded());

    await page.goto(`file://${folder}/index.html`);
    await fullyLoaded();
    const opened = TilesAmong(requested);
    Check(opened.length > 0, "the page loaded no tile");
    const openedDeepest = Math.max(...opened.map((tile) => tile.level));
    Check(openedDeepest < kDeepest, `the whole picture at 1000x700 loaded tiles of level ${openedDeepest}`);

    // The map shows the picture: many colours, not the page's background.
    const shot = DecodePng(await page.locator("#pyramid").screenshot());
    const colours = new Set();
    for (let p = 0; p < shot.width * shot.height; p += 7) colours.add(shot.rgba.readUInt32BE(p * 4));
    Check(colours.size > 50, `the viewer shows ${colours.size} colours`);

    // Zoomed in to the pixels of the poster about its middle: the deepest level's tiles load. (Until the
    // viewer asks for them, it still counts as fully loaded.)
    const deepestAsked = page.waitForRequest((request) => TilesAmong([request.url()])[0]?.level === kDeepest)
        .catch(() => {
            const levels = new Set(TilesAmong(requested.slice(opened.length)).map((tile) => tile.level));
            throw new Error(`zoomed in to the poster's pixels, the page asked for tiles of levels ${[...levels]} alone`);
        });
    await page.evaluate(() => {
        const viewport = window.viewer.viewport;
        viewport.zoomTo(viewport.imageToViewportZoom(1), undefined, true);
    });
    await deepestAsked;
    await fullyLoaded();
    const zoomed = TilesAmong(requested.slice(opened.length));
    Check(failed.length === 0, `tile requests failed: ${failed.slice(0, 3).join(", ")}`);
    Check(pageErrors.length === 0, `the page threw: ${pageErrors[0]}`);

    // Tiles of two levels that the viewer loaded, the last of a row and of a column among them.
    const chosen = [
        opened.filter((tile) => tile.level === openedDeepest).at(-1),
        zoomed.filter((tile) => tile.level === kDeepest).sort((a, b) => b.column + b.row - a.column - a.row)[0],
    ];
    for (const tile of chosen) await CheckTile(folder, tile.url, scratch);
    console.log("explorer.pyramid: passed");
} catch (error) {
    console.error(`explorer.pyramid: ${error.stack ?? error}`);
    process.exitCode = 1;
} finally {
    await browser?.close().catch(() => {});
    // The browser's process by its id, should closing it have left it running.
    const child = server?.process();
    await server?.close().catch(() => {});
    if (child && child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
    rmSync(scratch, { recursive: true, force: true });
}
