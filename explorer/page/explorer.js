// The explorer's map: OpenSeadragon over the server's exact tiles, the address that holds the view, and the
// adder, the pointer and the panels wired to it.
import {
    AddressOf, kDeepestLevel, kTileSize, kViewerLevelOffset, kViewerSide, LevelOfZoom, MapPoint, PixelSize,
    PointText, ReadAddress, TileUrl, ValidAdder, ValidPalette, ViewportPoint, ZoomOfLevel,
} from "./map_grid.js";
import { PointPane } from "./point_pane.js";
import { StoredAdder, WherePanel } from "./where_panel.js";

const kWholeMap = { X0: "-2.5", X1: "1.5", Y0: "-2", Y1: "2" };
const kOneColorHeader = "X-Kvirlamo-One-Color";

// OpenSeadragon intersects rectangles with an absolute tolerance of 1e-10, which takes a view narrower than
// that (from about level 35 down) for the whole map, and then asks for 2^45 tiles at once. The map never
// turns, so its rectangles meet exactly where their edges say.
const RoundedIntersection = OpenSeadragon.Rect.prototype.intersection;
OpenSeadragon.Rect.prototype.intersection = function (other) {
    if (this.degrees !== 0 || other.degrees !== 0) return RoundedIntersection.call(this, other);
    const left = Math.max(this.x, other.x);
    const top = Math.max(this.y, other.y);
    const right = Math.min(this.x + this.width, other.x + other.width);
    const bottom = Math.min(this.y + this.height, other.y + other.height);
    return right < left || bottom < top ? null : new OpenSeadragon.Rect(left, top, right - left, bottom - top);
};

function TileSource(adderText, paletteText) {
    return {
        width: kViewerSide,
        height: kViewerSide,
        tileSize: kTileSize,
        tileOverlap: 0,
        minLevel: kViewerLevelOffset,
        maxLevel: kViewerLevelOffset + kDeepestLevel,
        getTileUrl: (level, x, y) => TileUrl(level, x, y, adderText, paletteText),
    };
}

class Explorer {
    constructor(adderText, paletteText) {
        this.adder = adderText;
        this.palette = paletteText;
        // The reason the server gave for each tile of one colour, by the tile's address.
        this.oneColor = new Map();
        this.where = new WherePanel();
        this.point = new PointPane();
        this.viewer = OpenSeadragon({
            element: document.getElementById("map"),
            prefixUrl: "/openseadragon/images/",
            tileSources: TileSource(adderText, paletteText),
            // Tiles come through XMLHttpRequest so that their one-colour header can be read.
            loadTilesWithAjax: true,
            // The 2D canvas draws the tiles' pixels as they are; WebGL may be missing in a headless browser.
            drawer: "canvas",
            // Zoom stops where a tile's pixel of the deepest level is one screen pixel.
            maxZoomPixelRatio: 1,
            // A finer tile replaces a coarser one at once, without a blend of the two.
            blendTime: 0,
            immediateRender: false,
            gestureSettingsMouse: { clickToZoom: false, dblClickToZoom: true },
            gestureSettingsTouch: { clickToZoom: false, dblClickToZoom: true, pinchToZoom: true },
            zoomPerClick: 2,
            showRotationControl: false,
            timeout: 120000,
        });
        this.viewer.addHandler("open", () => this.Opened());
        this.viewer.addHandler("tile-loaded", (event) => this.TileLoaded(event));
        this.viewer.addHandler("animation", () => this.Moved());
        this.viewer.addHandler("animation-finish", () => this.Settled());
        this.viewer.addHandler("update-viewport", () => this.ShowTileNote());
        this.viewer.addHandler("resize", () => this.Settled());
        this.viewer.addHandler("canvas-click", (event) => {
            if (event.quick) this.point.Click(this.PointTexts(event.position));
        });
        new OpenSeadragon.MouseTracker({
            element: this.viewer.canvas,
            moveHandler: (event) => this.point.Follow(this.PointTexts(event.position)),
        });
        window.addEventListener("hashchange", () => this.ShowAddress());
        const adderInput = document.getElementById("adder");
        adderInput.value = adderText;
        adderInput.addEventListener("change", () => this.SetAdder(adderInput));
        this.paletteName = document.getElementById("palette");
        this.palettePeriod = document.getElementById("palette-period");
        this.ShowPalette(paletteText);
        this.paletteName.addEventListener("change", () => this.SetPalette());
        this.palettePeriod.addEventListener("change", () => this.SetPalette());
    }

    Opened() {
        this.ShowAddress();
        this.viewer.canvas.focus();
    }

    Width() {
        return this.viewer.viewport.getContainerSize().x;
    }

    Level() {
        return LevelOfZoom(this.Width(), this.viewer.viewport.getZoom(true));
    }

    // The view of the address, or the whole map when it names none.
    ShowAddress() {
        const address = ReadAddress(location.hash);
        if (address.adderEd !== null && address.adderEd !== this.adder) {
            document.getElementById("adder").value = address.adderEd;
            this.ReplaceTiles(address.adderEd, this.palette);
        }
        if (address.palette !== this.palette) {
            this.ShowPalette(address.palette);
            this.ReplaceTiles(this.adder, address.palette);
        }
        const viewport = this.viewer.viewport;
        if (address.x === null || address.y === null || address.level === null) {
            viewport.goHome(true);
        } else {
            const center = ViewportPoint({ x: address.x, y: address.y });
            viewport.zoomTo(ZoomOfLevel(this.Width(), address.level), null, true);
            viewport.panTo(new OpenSeadragon.Point(center.x, center.y), true);
        }
        this.Settled();
    }

    // The point under the pointer as texts to a tenth of a screen pixel.
    PointTexts(position) {
        const point = MapPoint(this.viewer.viewport.pointFromPixel(position, true));
        const step = PixelSize(this.Level()) / 10;
        return { P: PointText(point.x, step), Q: PointText(point.y, step) };
    }

    SetAdder(input) {
        const text = input.value.trim();
        const valid = ValidAdder(text);
        input.setAttribute("aria-invalid", String(!valid));
        document.getElementById("adder-note").textContent =
            valid ? "" : "adderEd takes a whole number from 1 to 16777215";
        if (!valid || text === this.adder) return;
        this.ReplaceTiles(text, this.palette);
        this.Settled();
    }

    ShowPalette(paletteText) {
        const [name, period] = paletteText ? paletteText.split(":") : ["", this.palettePeriod.value];
        this.paletteName.value = name;
        this.palettePeriod.value = period;
    }

    // The palette's choice: none ("counter"), or a name and its period.
    SetPalette() {
        const name = this.paletteName.value;
        const text = name ? `${name}:${this.palettePeriod.value.trim()}` : "";
        const valid = !name || ValidPalette(text);
        this.palettePeriod.setAttribute("aria-invalid", String(!valid));
        document.getElementById("adder-note").textContent = valid ? "" : "the period is a whole number from 1 to 65536";
        if (!valid || text === this.palette) return;
        this.ReplaceTiles(this.adder, text);
        this.Settled();
    }

    ReplaceTiles(adderText, paletteText) {
        this.adder = adderText;
        this.palette = paletteText;
        this.oneColor.clear();
        this.viewer.addTiledImage({ tileSource: TileSource(adderText, paletteText), index: 0, replace: true });
    }

    TileLoaded(event) {
        const reason = event.tileRequest?.getResponseHeader(kOneColorHeader);
        if (reason) this.oneColor.set(event.tile.getUrl(), reason);
    }

    // Says so when the finest tile drawn at the centre of the view is of one colour.
    ShowTileNote() {
        const center = this.viewer.viewport.getCenter(true);
        let finest = null;
        for (const { tile } of this.viewer.world.getItemAt(0)?.getTilesToDraw() ?? []) {
            const tiles = 2 ** (tile.level - kViewerLevelOffset);
            if (Math.floor(center.x * tiles) === tile.x && Math.floor(center.y * tiles) === tile.y &&
                (!finest || tile.level > finest.level)) finest = tile;
        }
        const reason = finest && this.oneColor.get(finest.getUrl());
        const note = reason ? `This spot comes out in one colour at adderEd ${this.adder}: ${reason}.` : "";
        const shown = document.getElementById("tile-note");
        if (shown.textContent !== note) shown.textContent = note;
    }

    Moved() {
        const level = this.Level();
        document.getElementById("level").textContent =
            `level ${level.toFixed(2)}, a screen pixel ${PixelSize(level).toExponential(2)} wide`;
        // At this depth the viewer's own arithmetic in doubles moves the zoom by a percent or so.
        document.getElementById("depth-note").textContent = level > kDeepestLevel - 0.05 ?
            "Doubles end here: one step more and neighbouring pixels would no longer have coordinates of their own." : "";
    }

    Settled() {
        this.Moved();
        const viewport = this.viewer.viewport;
        const level = this.Level();
        history.replaceState(null, "", AddressOf(MapPoint(viewport.getCenter(true)), level, this.adder, this.palette));
        const bounds = viewport.getBounds(true);
        const topLeft = MapPoint(bounds.getTopLeft());
        const bottomRight = MapPoint(bounds.getBottomRight());
        const step = PixelSize(level) / 10;
        this.where.Show({
            X0: PointText(topLeft.x, step), X1: PointText(bottomRight.x, step),
            Y0: PointText(bottomRight.y, step), Y1: PointText(topLeft.y, step), adderEd: this.adder,
            ...(this.palette ? { palette: this.palette } : {}),
        }, Math.round(this.Width()));
    }
}

async function Start() {
    const address = ReadAddress(location.hash);
    let adder = address.adderEd;
    try {
        adder ??= await StoredAdder(kWholeMap);
    } catch (error) {
        document.getElementById("tile-note").textContent = `The server did not answer: ${error.message}`;
        return;
    }
    window.explorer = new Explorer(adder, address.palette);
}

Start();
