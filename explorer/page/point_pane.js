// The pane of a point: the filled Julia set of c = P + Qi under the pointer, or the dragon of its λ.
import { CopyButton } from "./copy_text.js";
import { Fetch, FetchJson } from "./server_answer.js";

// The pictures keep each view's window in proportion: the Julia set's 3.6 × 2.4, the dragon's 1.8 × 1.6.
const kJuliaSize = "360x240";
const kDragonSize = "270x240";

export class PointPane {
    constructor() {
        this.wanted = null;   // the latest point {P, Q} asked for, as texts
        this.busy = false;    // one point at a time in flight; the latest wanted point wins
        this.held = false;
        this.answer = null;
        this.picture = document.getElementById("point-picture");
        this.dragon = document.getElementById("dragon-switch");
        this.state = document.getElementById("point-state");
        this.dragon.addEventListener("change", () => this.Load());
        document.getElementById("follow-pointer").addEventListener("click", () => this.Hold(false));
        CopyButton(document.getElementById("copy-point-texts"), () => {
            const fields = this.Shown()?.fields;
            return fields && Object.values(fields).join("\n");
        });
        CopyButton(document.getElementById("copy-point-command"), () => this.Shown()?.command);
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

    async Load() {
        if (this.busy || !this.wanted) return;
        this.busy = true;
        const point = this.wanted;
        const dragon = this.dragon.checked;
        try {
            const answer = await FetchJson(`/api/point?${new URLSearchParams(point)}`);
            const view = dragon ? answer.dragon : answer.julia;
            const url = dragon ?
                `/picture/dragon.png?${new URLSearchParams({ ...view.fields, size: kDragonSize })}` :
                `/picture/julia.png?${new URLSearchParams({ ...view.fields, size: kJuliaSize })}`;
            await LoadImage(this.picture, url);
            this.answer = answer;
            this.ShowFields(view.fields, dragon);
        } catch (error) {
            this.state.textContent = error.message;
        } finally {
            this.busy = false;
        }
        if (this.wanted !== point || this.dragon.checked !== dragon) this.Load();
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
