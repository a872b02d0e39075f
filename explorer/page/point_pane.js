// The pane of a point: the filled Julia set of c = P + Qi under the pointer, or the dragon of its λ.
import { CopyButton } from "./copy_text.js";
import { PointText } from "./map_grid.js";
import { Fetch, FetchJson } from "./server_answer.js";

// The pictures keep each view's window in proportion: the Julia set's 3.6 × 2.4, the dragon's 1.8 × 1.6.
const kJuliaSize = "360x240";
const kDragonSize = "270x240";
// The windows that the Julia set and dragon tabs draw (their presets); the pane zooms from them.
const kJuliaWindow = { X0: -1.8, X1: 1.8, Y0: -1.2, Y1: 1.2 };
const kDragonWindow = { X0: -0.4, X1: 1.4, Y0: -0.8, Y1: 0.8 };
const kZoomStep = 2;
// Below this width a pixel of the pane's picture would come near the last bits of a double.
const kNarrowestWidth = 1e-12;

export class PointPane {
    constructor() {
        this.wanted = null;   // the latest point {P, Q} asked for, as texts
        this.busy = false;    // one point at a time in flight; the latest wanted point wins
        this.held = false;
        this.answer = null;
        this.picture = document.getElementById("point-picture");
        this.dragon = document.getElementById("dragon-switch");
        this.state = document.getElementById("point-state");
        this.windowNote = document.getElementById("point-window");
        this.zoom = null;     // the window {X0, X1, Y0, Y1} as numbers; null: the view's own
        this.dragon.addEventListener("change", () => { this.zoom = null; this.Load(); });
        this.picture.addEventListener("click", (event) => this.ZoomAt(event, kZoomStep));
        this.picture.addEventListener("wheel", (event) => {
            event.preventDefault();
            this.ZoomAt(event, event.deltaY < 0 ? kZoomStep : 1 / kZoomStep);
        }, { passive: false });
        document.getElementById("point-zoom-out").addEventListener("click", () => this.ZoomAt(null, 1 / kZoomStep));
        document.getElementById("point-zoom-reset").addEventListener("click", () => { this.zoom = null; this.Load(); });
        document.getElementById("follow-pointer").addEventListener("click", () => this.Hold(false));
        CopyButton(document.getElementById("copy-point-texts"), () => {
            const fields = this.Shown()?.fields;
            return fields && Object.values(fields).join("\n");
        });
        CopyButton(document.getElementById("copy-point-command"), () => {
            const command = this.Shown()?.command;
            const edges = this.EdgeTexts();
            return command && (edges ? command.replace(" --size ", ` ${new URLSearchParams(edges).toString().replaceAll("&", " ")} --size `) : command);
        });
    }

    OwnWindow() {
        return this.dragon.checked ? kDragonWindow : kJuliaWindow;
    }

    // The zoomed window's edges as texts to a tenth of a pixel; null for the view's own window.
    EdgeTexts() {
        if (!this.zoom) return null;
        const pixels = Number((this.dragon.checked ? kDragonSize : kJuliaSize).split("x")[0]);
        const step = (this.zoom.X1 - this.zoom.X0) / pixels / 10;
        return Object.fromEntries(Object.entries(this.zoom).map(([name, value]) => [name, PointText(value, step)]));
    }

    // Zooms by `factor` (above 1: in) about the point under the pointer, or the centre without an event;
    // both sides change by the same factor, so the picture keeps its proportions.
    ZoomAt(event, factor) {
        const from = this.zoom ?? this.OwnWindow();
        const box = this.picture.getBoundingClientRect();
        const fx = event ? (event.clientX - box.left) / box.width : 0.5;
        const fy = event ? (event.clientY - box.top) / box.height : 0.5;
        const x = from.X0 + fx * (from.X1 - from.X0);
        const y = from.Y1 - fy * (from.Y1 - from.Y0);
        const width = (from.X1 - from.X0) / factor;
        const height = (from.Y1 - from.Y0) / factor;
        const own = this.OwnWindow();
        if (width < kNarrowestWidth) return;
        if (width >= own.X1 - own.X0) {
            this.zoom = null;
        } else {
            this.zoom = { X0: x - fx * width, X1: x + (1 - fx) * width, Y0: y - (1 - fy) * height, Y1: y + fy * height };
        }
        this.Load(true);
    }

    Shown() {
        return this.answer && (this.dragon.checked ? this.answer.dragon : this.answer.julia);
    }

    // A point under the pointer: shown unless a click holds another.
    Follow(point) {
        if (!this.held) this.Want(point);
    }

    // A click holds its point until the next click or "follow".
    Click(point) {
        this.Hold(true);
        this.Want(point);
    }

    Hold(held) {
        this.held = held;
        this.state.textContent = held ? "held by a click" : "follows the pointer";
    }

    Want(point) {
        this.wanted = point;
        this.Load();
    }

    async Load(rezoomed = false) {
        if (rezoomed) this.rezoomed = true;
        if (this.busy || !this.wanted) return;
        this.busy = true;
        this.rezoomed = false;
        const point = this.wanted;
        const dragon = this.dragon.checked;
        const edges = this.EdgeTexts() ?? {};
        try {
            const answer = await FetchJson(`/api/point?${new URLSearchParams(point)}`);
            const view = dragon ? answer.dragon : answer.julia;
            const url = dragon ?
                `/picture/dragon.png?${new URLSearchParams({ ...view.fields, ...edges, size: kDragonSize })}` :
                `/picture/julia.png?${new URLSearchParams({ ...view.fields, ...edges, size: kJuliaSize })}`;
            await LoadImage(this.picture, url);
            this.answer = answer;
            this.ShowFields(view.fields, dragon);
            this.windowNote.textContent = edges.X0 === undefined ? "" :
                `X0 ${edges.X0}  X1 ${edges.X1}  Y0 ${edges.Y0}  Y1 ${edges.Y1}`;
        } catch (error) {
            this.state.textContent = error.message;
        } finally {
            this.busy = false;
        }
        if (this.wanted !== point || this.dragon.checked !== dragon || this.rezoomed) this.Load();
    }

    ShowFields(fields, dragon) {
        const [p, q] = dragon ? ["Pd", "Qd"] : ["P", "Q"];
        document.getElementById("name-P").textContent = p;
        document.getElementById("name-Q").textContent = q;
        document.getElementById("field-P").textContent = fields[p];
        document.getElementById("field-Q").textContent = fields[q];
        this.picture.classList.toggle("dragon", dragon);
        this.picture.alt = dragon ? "The Julia dragon of the point's λ" : "The filled Julia set of the point";
    }
}

// The picture swaps in only once it has come whole, so the pane never shows half a picture; the pane keeps
// the address it came from.
async function LoadImage(img, url) {
    const blob = await (await Fetch(url)).blob();
    const old = img.src;
    img.src = URL.createObjectURL(blob);
    img.dataset.source = url;
    if (old.startsWith("blob:")) URL.revokeObjectURL(old);
}
