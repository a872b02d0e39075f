// The "Where am I" panel: the visible window's fields from the server, and the buttons that copy its commands.
import { CopyButton } from "./copy_text.js";
import { FetchJson } from "./server_answer.js";

const kFieldNames = ["X0", "X1", "Y0", "Y1", "adderEd"];
const kDefaultPosterWidth = 8000;
// The panel asks once the map has stood still this long, not at every frame of a zoom.
const kQuietMilliseconds = 250;

export class WherePanel {
    constructor() {
        this.answer = null;
        this.timer = null;
        this.asked = 0;
        this.posterWidth = document.getElementById("poster-width");
        this.note = document.getElementById("window-note");
        this.shown = document.getElementById("command");
        const show = (text) => { this.shown.textContent = text; return text; };
        CopyButton(document.getElementById("copy-picture"), () => show(this.answer?.picture));
        CopyButton(document.getElementById("copy-film"), () => show(this.answer?.film));
        CopyButton(document.getElementById("copy-poster"), async () => show(await this.Poster()));
        CopyButton(document.getElementById("copy-window"), () =>
            this.answer?.window.fits ? show(kFieldNames.map((name) => this.answer.window.texts[name]).join("\n")) : "");
    }

    // window: the visible window's field texts {X0, X1, Y0, Y1, adderEd} and its width on screen.
    Show(window, width) {
        clearTimeout(this.timer);
        this.timer = setTimeout(() => this.Ask(window, width), kQuietMilliseconds);
    }

    async Ask(window, width) {
        const asked = ++this.asked;
        let answer;
        try {
            answer = await FetchWindow(window, width);
        } catch (error) {
            if (asked === this.asked) this.note.textContent = error.message;
            return;
        }
        // An older answer that arrives after a newer question is dropped.
        if (asked !== this.asked) return;
        this.answer = answer;
        this.window = window;
        for (const name of kFieldNames) document.getElementById(`field-${name}`).textContent = answer.fields[name];
        const fits = answer.window.fits;
        document.getElementById("copy-window").disabled = !fits;
        this.note.textContent = fits ? "" :
            "The window's Mandelbrot tab takes ten characters a field: these edges need more.";
        this.shown.textContent = answer.picture;
    }

    async Poster() {
        if (!this.answer) return "";
        const width = Number(this.posterWidth.value);
        const valid = /^[0-9]+$/.test(this.posterWidth.value) && width >= 1;
        this.posterWidth.setAttribute("aria-invalid", String(!valid));
        if (!valid) return "";
        if (width === kDefaultPosterWidth) return this.answer.poster;
        try {
            return (await FetchWindow(this.window, width)).picture;
        } catch (error) {
            this.note.textContent = error.message;
            return "";
        }
    }
}

async function FetchWindow(window, width) {
    const query = new URLSearchParams(window);
    if (width !== undefined) query.set("width", String(width));
    return FetchJson(`/api/window?${query}`);
}

// The stored adder: the server's reading of a window whose adder is not given.
export async function StoredAdder(window) {
    return (await FetchWindow(window)).fields.adderEd;
}
