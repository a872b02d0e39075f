// The "Where am I" panel: the wheel and a drag change its fields, and the commands it copies, run, draw
// pictures that record those fields.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { DecodePng, RecordedFields } from "./png_pixels.mjs";
import { Check, Copied, RendererArguments, Render, RunTest, ShellWords } from "./explorer_session.mjs";

const kNames = ["X0", "X1", "Y0", "Y1", "adderEd"];

function PanelFields(page) {
    return page.evaluate((names) => Object.fromEntries(names.map(
        (name) => [name, document.getElementById(`field-${name}`).textContent])), kNames);
}

// The panel's fields once they differ from `before`.
async function ChangedFields(page, before) {
    await page.waitForFunction(([names, old]) => names.some(
        (name) => document.getElementById(`field-${name}`).textContent !== old[name]), [kNames, before]);
    return PanelFields(page);
}

const Width = (fields) => Number(fields.X1) - Number(fields.X0);

await RunTest("explorer.panel", async ({ page, address, scratch }) => {
    await page.goto(`${address}/`);
    await page.waitForFunction(() => window.explorer?.viewer.world.getItemAt(0)?.getFullyLoaded());
    let fields = await ChangedFields(page, { X0: "" });
    const map = await page.locator("#map").boundingBox();
    const middle = { x: map.x + map.width / 2, y: map.y + map.height / 2 };

    // The wheel zooms in: a narrower window around the pointer.
    await page.mouse.move(middle.x - 100, middle.y);
    for (let i = 0; i < 5; ++i) await page.mouse.wheel(0, -120);
    const zoomed = await ChangedFields(page, fields);
    Check(Width(zoomed) < Width(fields) && Number(zoomed.X0) > Number(fields.X0), `the wheel went from ${JSON.stringify(fields)} to ${JSON.stringify(zoomed)}`);

    // A drag to the right and down shows what lies left and above: the same width, smaller X, larger Y.
    await page.mouse.move(middle.x, middle.y);
    await page.mouse.down();
    for (let step = 1; step <= 10; ++step) await page.mouse.move(middle.x + 20 * step, middle.y + 10 * step);
    await page.mouse.up();
    const dragged = await ChangedFields(page, zoomed);
    Check(Number(dragged.X0) < Number(zoomed.X0) && Number(dragged.Y1) > Number(zoomed.Y1) &&
        Math.abs(Width(dragged) / Width(zoomed) - 1) < 1e-6,
        `the drag went from ${JSON.stringify(zoomed)} to ${JSON.stringify(dragged)}`);
    fields = dragged;

    // Keys on the map: + zooms in, the left arrow shows what lies left.
    await page.focus("#map .openseadragon-canvas");
    await page.keyboard.press("+");
    const plus = await ChangedFields(page, fields);
    Check(Width(plus) < Width(fields), `+ went from ${JSON.stringify(fields)} to ${JSON.stringify(plus)}`);
    await page.keyboard.press("ArrowLeft");
    const left = await ChangedFields(page, plus);
    Check(Number(left.X0) < Number(plus.X0), `the left arrow went from ${JSON.stringify(plus)} to ${JSON.stringify(left)}`);
    fields = left;

    // The picture's command, copied and run, draws the panel's window at the map's width.
    const picture = await Copied(page, "#copy-picture");
    const drawn = join(scratch, "picture.png");
    await Render(RendererArguments(picture, drawn));
    const bytes = readFileSync(drawn);
    const recorded = RecordedFields(bytes);
    for (const name of kNames) {
        Check(recorded[name] === fields[name], `the picture records ${name}=${recorded[name]}, not ${fields[name]}`);
    }
    Check(DecodePng(bytes).width === Math.round(map.width), `the picture is not ${map.width} wide: ${picture}`);

    // A poster of a chosen width.
    await page.fill("#poster-width", "1000");
    const poster = ShellWords(await Copied(page, "#copy-poster"));
    Check(/^1000x[0-9]+$/.test(poster[poster.indexOf("--size") + 1]), `the poster's command is ${poster.join(" ")}`);

    // The film ends at the panel's window, and the renderer takes its command.
    const film = await Copied(page, "#copy-film");
    const words = ShellWords(film);
    for (const name of ["X0", "X1", "Y0", "Y1"]) {
        Check(words.some((word, i) => words[i - 1] === "--to" && word === `${name}=${fields[name]}`),
            `the film ${film} does not end at ${name}=${fields[name]}`);
    }
    await Render([...RendererArguments(film, join(scratch, "frame-%05d.png")), "--list-frames"]);

    // The window tab's texts: five lines of at most ten characters, or the note that they do not fit.
    const fits = await page.evaluate(() => !document.getElementById("copy-window").disabled);
    if (fits) {
        const lines = (await Copied(page, "#copy-window")).split("\n");
        Check(lines.length === 5 && lines.every((line) => line.length >= 1 && line.length <= 10),
            `the window tab's texts are ${JSON.stringify(lines)}`);
    } else {
        Check(/ten characters/.test(await page.textContent("#window-note")), "the panel does not say the texts do not fit");
    }
});
