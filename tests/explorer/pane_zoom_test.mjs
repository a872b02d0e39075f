// The point's pane zooms: a click or the wheel on its picture asks for a narrower window about the pointer,
// in the view's proportions, and shows the renderer's picture of it; "whole" goes back to the view's own.
// Writes a screenshot when KVIRLAMO_EXPLORER_ZOOM_SCREENSHOT names a file.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { DecodePng, FirstDifference } from "./png_pixels.mjs";
import { Check, Fetch, Render, RunTest } from "./explorer_session.mjs";

const kEdges = ["X0", "X1", "Y0", "Y1"];

// The pane's picture address once the pane has finished and shows a picture other than `before`.
async function SettledSource(page, before) {
    await page.waitForFunction((old) => {
        const pane = window.explorer?.point;
        const source = document.getElementById("point-picture").dataset.source;
        return pane && !pane.busy && source !== undefined && source !== old;
    }, before);
    return page.evaluate(() => document.getElementById("point-picture").dataset.source);
}

function Window(source) {
    const query = new URL(source, "http://page/").searchParams;
    return Object.fromEntries(kEdges.map((name) => [name, query.get(name) === null ? null : Number(query.get(name))]));
}

// The picture at the address against the renderer's picture of the same texts.
async function CheckPicture(address, source, scratch) {
    const url = new URL(source, address);
    const view = url.pathname.includes("dragon") ? "dragon" : "julia";
    const fields = [...url.searchParams].filter(([name]) => name !== "size").map(([name, text]) => `${name}=${text}`);
    const bytes = Buffer.from(await (await Fetch(url)).arrayBuffer());
    const drawn = join(scratch, `${view}.png`);
    await Render([view, ...fields, "--size", url.searchParams.get("size"), "-o", drawn]);
    const difference = FirstDifference(DecodePng(bytes), DecodePng(readFileSync(drawn)));
    Check(difference === null, `${source} is not the renderer's ${view} of ${fields.join(" ")}: ${difference}`);
}

await RunTest("explorer.pane_zoom", async ({ page, address, scratch }) => {
    await page.goto(`${address}/#x=-0.5&y=0&level=1.5&adderEd=4384`);
    await page.waitForFunction(() => window.explorer?.viewer.world.getItemAt(0)?.getFullyLoaded());
    const map = await page.locator("#map").boundingBox();
    await page.mouse.click(map.x + map.width / 2 + 50, map.y + map.height / 2 - 120); // holds a point
    const whole = await SettledSource(page);
    Check(Object.values(Window(whole)).every((edge) => edge === null), `the pane starts zoomed: ${whole}`);

    // A click right of the centre zooms in twice about the pointer: half the width and height.
    const box = await page.locator("#point-picture").boundingBox();
    await page.mouse.click(box.x + box.width * 0.75, box.y + box.height * 0.5);
    const once = await SettledSource(page, whole);
    const w1 = Window(once);
    Check(Math.abs(w1.X1 - w1.X0 - 1.8) < 1e-3 && Math.abs(w1.Y1 - w1.Y0 - 1.2) < 1e-3 &&
        Math.abs((w1.X0 + w1.X1) / 2 - 0.45) < 0.02 && Math.abs((w1.Y0 + w1.Y1) / 2) < 0.02,
        `a click at (0.9, 0) of [-1.8, 1.8] x [-1.2, 1.2] asked for ${once}`);
    await CheckPicture(address, once, scratch);
    const onScreen = await page.evaluate(() => document.getElementById("point-picture").src);
    Check(onScreen.startsWith("blob:"), "the pane shows no picture");

    // The wheel zooms in further; "zoom out" and "whole" go back.
    await page.mouse.move(box.x + box.width * 0.25, box.y + box.height * 0.25);
    await page.mouse.wheel(0, -100);
    const twice = await SettledSource(page, once);
    const w2 = Window(twice);
    Check(w2.X1 - w2.X0 < (w1.X1 - w1.X0) * 0.6 && Math.abs((w2.X1 - w2.X0) / (w2.Y1 - w2.Y0) - 1.5) < 1e-3,
        `the wheel went from ${once} to ${twice}`);
    await CheckPicture(address, twice, scratch);

    const screenshot = process.env.KVIRLAMO_EXPLORER_ZOOM_SCREENSHOT;
    if (screenshot) {
        await page.selectOption("#palette", "ultra");
        await page.waitForFunction(() => window.explorer.viewer.world.getItemAt(0)?.getFullyLoaded());
        await page.screenshot({ path: screenshot });
    }

    await page.click("#point-zoom-out");
    const out = await SettledSource(page, twice);
    Check(Math.abs((Window(out).X1 - Window(out).X0) / (w2.X1 - w2.X0) - 2) < 1e-3, `zoom out went to ${out}`);
    await page.click("#point-zoom-reset");
    const back = await SettledSource(page, out);
    Check(Object.values(Window(back)).every((edge) => edge === null), `whole went to ${back}`);

    // The dragon zooms in its own window's proportions.
    await page.check("#dragon-switch");
    const dragon = await SettledSource(page, back);
    const dragonBox = await page.locator("#point-picture").boundingBox();
    await page.mouse.click(dragonBox.x + dragonBox.width / 2, dragonBox.y + dragonBox.height / 2);
    const dragonZoomed = await SettledSource(page, dragon);
    const w3 = Window(dragonZoomed);
    Check(dragonZoomed.includes("/picture/dragon.png") && Math.abs(w3.X1 - w3.X0 - 0.9) < 1e-3 &&
        Math.abs(w3.Y1 - w3.Y0 - 0.8) < 1e-3, `the dragon zoomed to ${dragonZoomed}`);
    await CheckPicture(address, dragonZoomed, scratch);
});
