// The map: the page opens and fills, a tile that it fetched is the renderer's picture of that tile's own
// fields, a link reopens its view, and the adder is the address's and says when a spot comes out in one colour.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { DecodePng, FirstDifference, RecordedFields } from "./png_pixels.mjs";
import { Check, Render, RunTest } from "./explorer_session.mjs";

// The grid's tile (L, x, y): its edges, as the page's grid lays them out.
function TileFields(level, x, y) {
    const side = 2 ** (2 - level);
    const X0 = -2.5 + x * side;
    const Y1 = 2 - y * side;
    return { X0, X1: X0 + side, Y0: Y1 - side, Y1 };
}

async function WaitForFullMap(page) {
    await page.waitForFunction(() => window.explorer?.viewer.world.getItemAt(0)?.getFullyLoaded());
}

// Tiles of the deepest level that the page fetched, as the browser received them, against the renderer: three,
// off the diagonal first, so that a tile put in its mirror's place shows.
async function CheckDeepestTiles(tiles, scratch) {
    const parsed = [...tiles.keys()].map((url) => {
        const [, level, x, y, adder] = url.match(/\/tile\/([0-9]+)\/([0-9]+)\/([0-9]+)\.png\?adderEd=([0-9]+)$/);
        return { url, level: Number(level), x: Number(x), y: Number(y), adder };
    });
    Check(parsed.length > 0, "the page fetched no tile");
    const deepest = Math.max(...parsed.map((tile) => tile.level));
    const chosen = parsed.filter((tile) => tile.level === deepest)
        .sort((a, b) => Math.abs(b.x - b.y) - Math.abs(a.x - a.y)).slice(0, 3);
    for (const tile of chosen) {
        const bytes = tiles.get(tile.url);
        const fields = TileFields(tile.level, tile.x, tile.y);
        // The tile records its own fields: texts that read back to exactly the grid's doubles.
        const recorded = RecordedFields(bytes);
        for (const [name, value] of Object.entries(fields)) {
            Check(Number(recorded[name]) === value, `${tile.url} records ${name}=${recorded[name]}, not ${value}`);
        }
        Check(recorded.adderEd === tile.adder, `${tile.url} records adderEd=${recorded.adderEd}`);
        const drawn = join(scratch, "tile.png");
        await Render(["mandelbrot", ...Object.entries(fields).map(([name, value]) => `${name}=${value}`),
            `adderEd=${tile.adder}`, "--size", "256x256", "-o", drawn]);
        const difference = FirstDifference(DecodePng(bytes), DecodePng(readFileSync(drawn)));
        Check(difference === null, `${tile.url} is not the renderer's picture of its fields: ${difference}`);
    }
    return chosen[0];
}

// The share of pixels in the middle half of two pictures of one size (away from the viewer's buttons and
// from the margins beside the map) that differ by more than a little in a channel.
function UnlikePixels(a, b) {
    let unlike = 0, all = 0;
    for (let y = a.height >> 2; y < a.height - (a.height >> 2); ++y) {
        for (let x = a.width >> 2; x < a.width - (a.width >> 2); ++x, ++all) {
            const i = (y * a.width + x) * 4;
            if ([0, 1, 2].some((c) => Math.abs(a.rgba[i + c] - b.rgba[i + c]) > 48)) ++unlike;
        }
    }
    return unlike / all;
}

// A view opened from its address: the map shows it at its level, with its adder.
const kViews = [
    { name: "the whole map", hash: "", placed: true },
    { name: "seahorse valley at level 20.5", hash: "#x=-0.74364388703&y=0.13182590421&level=20.50&adderEd=3000",
      x: -0.74364388703, y: 0.13182590421, level: 20.5, adderEd: "3000" },
    // c = i, whose orbit falls on a repelling cycle: its neighbours part from it within tens of steps at
    // any depth, so the deepest level still shows many colours.
    { name: "the deepest level", hash: "#x=0.0000000000001&y=1.0000000000001&level=45&adderEd=20000",
      x: 0.0000000000001, y: 1.0000000000001, level: 45, adderEd: "20000" },
];

await RunTest("explorer.map", async ({ page, address, scratch }) => {
    for (const view of kViews) {
        const tiles = new Map();
        const listener = async (response) => {
            if (response.url().includes("/tile/") && response.ok()) tiles.set(response.url(), await response.body());
        };
        page.on("response", listener);
        // A fresh load: from the same page, a new address would only change its hash.
        await page.goto("about:blank");
        await page.goto(`${address}/${view.hash}`);
        await WaitForFullMap(page);
        await page.waitForFunction(() => document.getElementById("field-X0").textContent !== "");
        page.off("response", listener);

        // The map fills: its middle shows many colours, not the page's background.
        const shot = DecodePng(await page.locator("#map").screenshot());
        const colours = new Set();
        for (let p = 0; p < shot.width * shot.height; p += 7) colours.add(shot.rgba.readUInt32BE(p * 4));
        Check(colours.size > 50, `${view.name}: the map shows ${colours.size} colours`);

        const tile = await CheckDeepestTiles(tiles, scratch);
        const panel = await page.evaluate(() => Object.fromEntries(["X0", "X1", "Y0", "Y1", "adderEd"].map(
            (name) => [name, document.getElementById(`field-${name}`).textContent])));

        // Each tile in its place: the map looks like the renderer's picture of the panel's window at the
        // map's size, but for the viewer's resampling where colours change from pixel to pixel (about a
        // tenth of the whole map's middle; most of it when tiles trade places). Deeper, at adders whose
        // colours change at every step, resampling alone changes most pixels.
        if (view.placed) {
            const whole = join(scratch, "window.png");
            await Render(["mandelbrot", ...Object.entries(panel).map(([name, text]) => `${name}=${text}`),
                "--size", `${shot.width}x${shot.height}`, "-o", whole]);
            const unlike = UnlikePixels(shot, DecodePng(readFileSync(whole)));
            Check(unlike < 0.25, `${view.name}: ${(unlike * 100).toFixed(1)}% of the map's pixels are unlike the renderer's picture`);
        }
        const mapWidth = await page.locator("#map").evaluate((map) => map.clientWidth);
        const pixel = (Number(panel.X1) - Number(panel.X0)) / mapWidth;
        if (view.x !== undefined) {
            Check(Number(panel.X0) < view.x && view.x < Number(panel.X1) &&
                Number(panel.Y0) < view.y && view.y < Number(panel.Y1), `${view.name}: the panel shows ${JSON.stringify(panel)}`);
            Check(panel.adderEd === view.adderEd && tile.adder === view.adderEd, `${view.name}: adderEd ${panel.adderEd}`);
            // One screen pixel is a pixel of the address's level (but for the viewer's rounding at the deepest).
            Check(Math.abs(pixel / 2 ** -(view.level + 6) - 1) < 0.03, `${view.name}: a screen pixel is ${pixel} wide`);
            // Tiles fine enough that none is drawn stretched, and no finer than needed.
            Check(tile.level >= view.level && tile.level <= Math.min(view.level + 1, 45),
                `${view.name}: the deepest tile fetched is of level ${tile.level}`);
        }
        // Where doubles end, the page says so.
        const depthNote = await page.textContent("#depth-note");
        Check((view.level === 45) === /Doubles end here/.test(depthNote), `${view.name}: the bottom of the page says "${depthNote}"`);
        if (view.level === 45) {
            // The zoom goes no deeper: + (a small step each) at the deepest level leaves the viewer's target there.
            await page.focus("#map .openseadragon-canvas");
            for (let i = 0; i < 10; ++i) await page.keyboard.press("+");
            const target = await page.evaluate(() => {
                const viewport = window.explorer.viewer.viewport;
                return Math.log2(viewport.getContainerSize().x * viewport.getZoom(false)) - 8;
            });
            Check(target < 45.05, `${view.name}: + zooms to level ${target}`);
        }
        // The address holds the view that the map shows.
        const hash = new URLSearchParams((await page.evaluate(() => location.hash)).slice(1));
        Check(view.level === undefined || Math.abs(Number(hash.get("level")) - view.level) < 0.05,
            `${view.name}: the address says level ${hash.get("level")}`);
        Check(hash.get("adderEd") === panel.adderEd, `${view.name}: the address says adderEd ${hash.get("adderEd")}`);
    }

    // adderEd 16777215 steps no point: every tile is of one colour, and the page says so; a smaller adder
    // reloads the tiles, and the note goes.
    await page.goto("about:blank");
    await page.goto(`${address}/#x=-0.5&y=0&level=1&adderEd=16777215`);
    await WaitForFullMap(page);
    await page.waitForFunction(() => /one colour/.test(document.getElementById("tile-note").textContent));
    const reload = page.waitForResponse((response) => /\/tile\/.*adderEd=4000$/.test(response.url()));
    await page.fill("#adder", "4000");
    await page.press("#adder", "Enter");
    await reload;
    await WaitForFullMap(page);
    await page.waitForFunction(() => document.getElementById("tile-note").textContent === "" &&
        /adderEd=4000$/.test(location.hash));
});
