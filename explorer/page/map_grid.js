// The map's grid in the map's own coordinates: levels, tile addresses, texts of points, and the page's address.

// The map is the square X in [-2.5, 1.5], Y in [-2, 2]; level L has 2^L × 2^L tiles of 256 pixels, so a
// pixel is 2^-(L+6) wide. Below level 45 a pixel's coordinate would no longer be exact in doubles.
export const kDeepestLevel = 45;
export const kTileSize = 256;
const kMapLeft = -2.5;
const kMapTop = 2;
const kMapSide = 4;
// OpenSeadragon counts levels from a one-pixel image: its level 8 is one 256-pixel tile, our level 0.
export const kViewerLevelOffset = 8;
export const kViewerSide = kTileSize * 2 ** kDeepestLevel;

// OpenSeadragon's viewport coordinates run from 0 to 1 across the map, down from its top.
export function MapPoint(viewportPoint) {
    return { x: kMapLeft + kMapSide * viewportPoint.x, y: kMapTop - kMapSide * viewportPoint.y };
}

export function ViewportPoint(mapPoint) {
    return { x: (mapPoint.x - kMapLeft) / kMapSide, y: (kMapTop - mapPoint.y) / kMapSide };
}

// The level at which a tile's pixel is one screen pixel: a fraction between the grid's levels.
export function LevelOfZoom(containerWidth, zoom) {
    return Math.log2(containerWidth * zoom) - kViewerLevelOffset;
}

export function ZoomOfLevel(containerWidth, level) {
    return 2 ** (level + kViewerLevelOffset) / containerWidth;
}

export function PixelSize(level) {
    return 2 ** -(level + 6);
}

// paletteText: "NAME:PERIOD", or "" for the counter as the colour.
export function TileUrl(viewerLevel, x, y, adderText, paletteText = "") {
    const palette = paletteText ? `&palette=${encodeURIComponent(paletteText)}` : "";
    return `/tile/${viewerLevel - kViewerLevelOffset}/${x}/${y}.png?adderEd=${encodeURIComponent(adderText)}${palette}`;
}

// A palette as the page takes it: a name of letters and a period from 1 to 65536.
export function ValidPalette(text) {
    const match = /^([a-z]+):([0-9]{1,5})$/.exec(text);
    return match !== null && Number(match[2]) >= 1 && Number(match[2]) <= 65536;
}

// A coordinate as the shortest plain decimal text that keeps it to within a step (a fraction of a pixel).
export function PointText(value, step) {
    const digits = Math.min(100, Math.max(0, Math.ceil(-Math.log10(step))));
    let text = value.toFixed(digits);
    if (text.includes(".")) text = text.replace(/0+$/, "").replace(/\.$/, "");
    return text === "-0" ? "0" : text;
}

// The adder as the page takes it: a whole number from 1 to 16777215 (0 and larger adders never end).
export function ValidAdder(text) {
    if (!/^[0-9]{1,8}$/.test(text)) return false;
    const value = Number(text);
    return value >= 1 && value <= 16777215;
}

// The address "#x=…&y=…&level=…&adderEd=…[&palette=…]" holds the view, so that a link reopens it.
export function ReadAddress(hash) {
    const fields = new URLSearchParams(hash.replace(/^#/, ""));
    const number = (name) => {
        const text = fields.get(name);
        if (text === null || !/^-?[0-9.eE+-]+$/.test(text)) return null;
        const value = Number(text);
        return Number.isFinite(value) ? value : null;
    };
    const adder = fields.get("adderEd");
    const palette = fields.get("palette");
    const level = number("level");
    return {
        x: number("x"),
        y: number("y"),
        level: level === null ? null : Math.min(Math.max(level, -2), kDeepestLevel),
        adderEd: adder !== null && ValidAdder(adder) ? adder : null,
        palette: palette !== null && ValidPalette(palette) ? palette : "",
    };
}

export function AddressOf(center, level, adderText, paletteText = "") {
    const step = PixelSize(level) / 4;
    return `#x=${PointText(center.x, step)}&y=${PointText(center.y, step)}&level=${level.toFixed(2)}` +
        `&adderEd=${encodeURIComponent(adderText)}` + (paletteText ? `&palette=${encodeURIComponent(paletteText)}` : "");
}
