// The pane of a point: the pointer's point changes P and Q, the pane's picture is the renderer's Julia set
// (or dragon) of those texts, the latest point wins, and a click holds its point. Writes the README's
// screenshot when KVIRLAMO_EXPLORER_SCREENSHOT names a file.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { DecodePng, FirstDifference, RecordedFields } from "./png_pixels.mjs";
import { Check, Copied, Fetch, RendererArguments, Render, RunTest } from "./explorer_session.mjs";

function Pane(page) {
    return page.evaluate(() => ({
        p: document.getElementById("name-P").textContent,
        P: document.getElementById("field-P").textContent,
        Q: document.getElementById("field-Q").textContent,
        source: document.getElementById("point-picture").dataset.source,
    }));
}

// The pane once it has finished with every point asked for, and shows a picture other than `before`'s.
async function SettledPane(page, before) {
    await page.waitForFunction((old) => {
        const pane = window.explorer?.point;
        const source = document.getElementById("point-picture").dataset.source;
        return pane && !pane.busy && source !== undefined && source !== old;
    }, before?.source);
    return Pane(page);
}

// The pane's picture, fetched again from its address, against the renderer's picture of the pane's texts.
async function CheckPicture(address, pane, view, scratch) {
    const query = new URL(pane.source, address).searchParams;
    const [p, q] = view === "julia" ? ["P", "Q"] : ["Pd", "Qd"];
    Check(query.get(p) === pane.P && query.get(q) === pane.Q, `the pane shows ${JSON.stringify(pane)}`);
    const bytes = Buffer.from(await (await Fetch(new URL(pane.source, address))).arrayBuffer());
    const drawn = join(scratch, `${view}.png`);
    await Render([view, `${p}=${pane.P}`, `${q}=${pane.Q}`, "--size", query.get("size"), "-o", drawn]);
    const difference = FirstDifference(DecodePng(bytes), DecodePng(readFileSync(drawn)));
    Check(difference === null, `${pane.source} is not the renderer's ${view} of ${pane.P}, ${pane.Q}: ${difference}`);
}

await RunTest("explorer.point", async ({ page, address, scratch }) => {
    await page.goto(`${address}/#x=-0.5&y=0&level=1.5&adderEd=4384`);
    await page.waitForFunction(() => window.explorer?.viewer.world.getItemAt(0)?.getFullyLoaded());
    const map = await page.locator("#map").boundingBox();
    const at = (dx, dy) => ({ x: map.x + map.width / 2 + dx, y: map.y + map.height / 2 + dy });

    // Right of and below a point, P is larger and Q smaller.
    const a = at(-60, -40), b = at(60, 40), c = at(20, -80);
    await page.mouse.move(a.x, a.y);
    const paneA = await SettledPane(page);
    await page.mouse.move(b.x, b.y);
    const paneB = await SettledPane(page, paneA);
    Check(paneA.p === "P" && Number(paneB.P) > Number(paneA.P) && Number(paneB.Q) < Number(paneA.Q),
        `from ${JSON.stringify(paneA)} to ${JSON.stringify(paneB)}`);
    await CheckPicture(address, paneB, "julia", scratch);

    // Of points passed over quickly, the pane ends on the last one.
    await page.mouse.move(c.x, c.y);
    const paneC = await SettledPane(page, paneB);
    await page.mouse.move(a.x, a.y);
    await SettledPane(page, paneC);
    await page.mouse.move(c.x, c.y, { steps: 12 });
    const last = await SettledPane(page, paneA);
    Check(last.P === paneC.P && last.Q === paneC.Q, `the pane ends on ${JSON.stringify(last)}, not ${JSON.stringify(paneC)}`);

    // A click holds its point while the pointer moves on; "follow" lets it go.
    await page.mouse.click(b.x, b.y);
    const held = await SettledPane(page, last);
    await page.mouse.move(a.x, a.y, { steps: 4 });
    await page.waitForFunction(() => !window.explorer.point.busy);
    Check((await Pane(page)).P === held.P, "a click did not hold its point");
    await page.click("#follow-pointer");
    await page.mouse.move(c.x, c.y, { steps: 4 });
    Check((await SettledPane(page, held)).P === paneC.P, "follow did not let the point go");

    // The switch shows the dragon of λ = 1 + sqrt(1 − 4c), drawn as the renderer draws it.
    await page.check("#dragon-switch");
    await page.waitForFunction(() => document.getElementById("name-P").textContent === "Pd");
    const dragon = await SettledPane(page, paneC);
    const [re, im] = [1 - 4 * Number(paneC.P), -4 * Number(paneC.Q)];
    const modulus = Math.hypot(re, im);
    const root = [Math.sqrt((modulus + re) / 2), Math.sign(im || 1) * Math.sqrt((modulus - re) / 2)];
    Check(Math.abs(Number(dragon.P) - (1 + root[0])) < 1e-9 && Math.abs(Number(dragon.Q) - root[1]) < 1e-9,
        `the dragon of ${paneC.P}, ${paneC.Q} is shown at ${dragon.P}, ${dragon.Q}`);
    await CheckPicture(address, dragon, "dragon", scratch);

    // The copied command draws a picture that records the dragon's texts.
    const command = await Copied(page, "#copy-point-command");
    const drawn = join(scratch, "copied.png");
    await Render(RendererArguments(command, drawn));
    const recorded = RecordedFields(readFileSync(drawn));
    Check(recorded.Pd === dragon.P && recorded.Qd === dragon.Q, `the copied command ${command} draws ${JSON.stringify(recorded)}`);

    const screenshot = process.env.KVIRLAMO_EXPLORER_SCREENSHOT;
    if (screenshot) {
        await page.uncheck("#dragon-switch");
        await page.goto("about:blank");
        // The whole set at the stored adder, and the Julia set of the "rabbit", c = -0.123 + 0.745i,
        // held by a click 173 and 179 pixels of 2^-8.5 from the map's centre.
        await page.goto(`${address}/#x=-0.6&y=0.25&level=2.5`);
        await page.waitForFunction(() => window.explorer?.viewer.world.getItemAt(0)?.getFullyLoaded());
        await page.mouse.click(at(173, -179).x, at(173, -179).y);
        await SettledPane(page);
        await page.waitForFunction(() => document.getElementById("field-X0").textContent !== "");
        await page.screenshot({ path: screenshot });
    }
});
