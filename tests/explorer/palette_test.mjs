// The page's colour choice: a palette changes the tiles' addresses and their pixels, each tile the renderer's
// picture of its fields in that palette, and the page's address keeps it.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { DecodePng, FirstDifference, PngTexts } from "./png_pixels.mjs";
import { Check, Copied, Fetch, Render, RunTest, ShellWords } from "./explorer_session.mjs";

// The tiles that the page asks for from now on, by their addresses.
function TileRequests(page) {
    const urls = [];
    page.on("request", (request) => {
        if (new URL(request.url()).pathname.startsWith("/tile/")) urls.push(request.url());
    });
    return urls;
}

async function FullyLoaded(page) {
    await page.waitForFunction(() => window.explorer?.viewer.world.getItemAt(0)?.getFullyLoaded());
}

// Does what `action` does, then waits until the map shows tiles whose palette is `palette` ("" for none).
async function ShowsPalette(page, palette, action) {
    const asked = page.waitForRequest((request) => {
        const url = new URL(request.url());
        return url.pathname.startsWith("/tile/") && (url.searchParams.get("palette") ?? "") === palette;
    });
    await action();
    await asked;
    await page.waitForFunction((wanted) => {
        const item = window.explorer.viewer.world.getItemAt(0);
        const url = new URL(item?.source.getTileUrl(8, 0, 0) ?? "/", location.href);
        return (url.searchParams.get("palette") ?? "") === wanted && item.getFullyLoaded();
    }, palette);
}

// A tile's pixels against the renderer's picture of the command that the tile records.
async function CheckTile(url, scratch) {
    const bytes = Buffer.from(await (await Fetch(url)).arrayBuffer());
    const record = PngTexts(bytes)["Kvirlamo picture"];
    const drawn = join(scratch, "tile.png");
    await Render([...ShellWords(record), "-o", drawn]);
    const difference = FirstDifference(DecodePng(bytes), DecodePng(readFileSync(drawn)));
    Check(difference === null, `${url} is not the renderer's ${record}: ${difference}`);
    return { record, pixels: DecodePng(bytes) };
}

await RunTest("explorer.palette", async ({ page, address, scratch }) => {
    const requested = TileRequests(page);
    await page.goto(`${address}/#x=-0.5&y=0&level=1.5&adderEd=4384`);
    await FullyLoaded(page);
    Check(requested.length > 0 && requested.every((url) => !url.includes("palette=")),
        `without a palette the page asked for ${requested[0]}`);
    const plainUrl = requested[0];
    const plain = await CheckTile(plainUrl, scratch);

    // Choosing magma asks for every tile anew with palette=magma:64.
    requested.length = 0;
    await ShowsPalette(page, "magma:64", () => page.selectOption("#palette", "magma"));
    const magmaUrls = requested.filter((url) => new URL(url).searchParams.get("palette") === "magma:64");
    Check(magmaUrls.length > 0, `with magma the page asked for ${requested}`);
    const sameTile = magmaUrls.find((url) => new URL(url).pathname === new URL(plainUrl).pathname);
    Check(sameTile !== undefined, `no magma tile at ${new URL(plainUrl).pathname}`);
    const magma = await CheckTile(sameTile, scratch);
    Check(magma.record === `${plain.record} --palette magma:64`, `the magma tile records ${magma.record}`);
    Check(FirstDifference(plain.pixels, magma.pixels) !== null, "magma's tile has the counter's pixels");
    await page.waitForFunction(() => location.hash.includes("palette=magma%3A64"));
    // The panel's picture command draws in the palette too.
    await page.waitForFunction(() => window.explorer.where.answer?.picture.includes("--palette"));
    const command = await Copied(page, "#copy-picture");
    Check(command.includes(" --palette magma:64 -o "), `the copied command is ${command}`);

    // Another period is another palette; the counter again drops it.
    requested.length = 0;
    await ShowsPalette(page, "magma:8", async () => {
        await page.fill("#palette-period", "8");
        await page.press("#palette-period", "Enter");
    });
    const period8 = requested.filter((url) => new URL(url).searchParams.get("palette") === "magma:8");
    Check(period8.length > 0, `with period 8 the page asked for ${requested}`);
    await CheckTile(period8[0], scratch);
    const link = await page.evaluate(() => location.href);

    requested.length = 0;
    await ShowsPalette(page, "", () => page.selectOption("#palette", ""));
    Check(requested.some((url) => !url.includes("palette=")), `back to the counter the page asked for ${requested}`);

    // A link with a palette reopens it.
    await page.goto("about:blank");
    requested.length = 0;
    await ShowsPalette(page, "magma:8", () => page.goto(link));
    Check(await page.inputValue("#palette") === "magma" && await page.inputValue("#palette-period") === "8" &&
        requested.every((url) => new URL(url).searchParams.get("palette") === "magma:8"), `the link ${link} lost its palette`);
});
