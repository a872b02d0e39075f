// Reading a PNG in the tests: its pixels as 8-bit RGBA rows and its text chunks, with node's zlib alone.
import { inflateSync } from "node:zlib";

const kSignature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const kChannels = { 0: 1, 2: 3, 4: 2, 6: 4 };

function Chunks(bytes) {
    if (!bytes.subarray(0, 8).equals(kSignature)) throw new Error("not a PNG");
    const chunks = [];
    for (let at = 8; at < bytes.length;) {
        const length = bytes.readUInt32BE(at);
        chunks.push({ type: bytes.toString("latin1", at + 4, at + 8), data: bytes.subarray(at + 8, at + 8 + length) });
        at += 12 + length;
    }
    return chunks;
}

function Paeth(a, b, c) {
    const p = a + b - c;
    const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// {width, height, rgba} of an 8-bit, non-interlaced grey, RGB or RGBA picture.
export function DecodePng(bytes) {
    const chunks = Chunks(bytes);
    const header = chunks.find((chunk) => chunk.type === "IHDR").data;
    const width = header.readUInt32BE(0), height = header.readUInt32BE(4);
    const channels = kChannels[header[9]];
    if (header[8] !== 8 || !channels || header[12] !== 0) throw new Error("a PNG this reader does not take");
    const data = inflateSync(Buffer.concat(chunks.filter((chunk) => chunk.type === "IDAT").map((chunk) => chunk.data)));
    const stride = width * channels;
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = data[y * (stride + 1)];
        const line = data.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let i = 0; i < stride; ++i) {
            const left = i >= channels ? rows[y * stride + i - channels] : 0;
            const up = y > 0 ? rows[(y - 1) * stride + i] : 0;
            const upLeft = y > 0 && i >= channels ? rows[(y - 1) * stride + i - channels] : 0;
            const predicted = [0, left, up, (left + up) >> 1, Paeth(left, up, upLeft)][filter];
            rows[y * stride + i] = (line[i] + predicted) & 0xff;
        }
    }
    const rgba = Buffer.alloc(width * height * 4);
    for (let p = 0; p < width * height; ++p) {
        const source = rows.subarray(p * channels, (p + 1) * channels);
        const grey = channels <= 2;
        rgba[p * 4] = source[0];
        rgba[p * 4 + 1] = grey ? source[0] : source[1];
        rgba[p * 4 + 2] = grey ? source[0] : source[2];
        rgba[p * 4 + 3] = channels === 2 ? source[1] : channels === 4 ? source[3] : 255;
    }
    return { width, height, rgba };
}

// The texts of tEXt and iTXt chunks (uncompressed), by keyword.
export function PngTexts(bytes) {
    const texts = {};
    for (const { type, data } of Chunks(bytes)) {
        const end = data.indexOf(0);
        if (type === "tEXt") {
            texts[data.toString("latin1", 0, end)] = data.toString("latin1", end + 1);
        } else if (type === "iTXt" && data[end + 1] === 0) {
            // keyword, 0, compression flag, method, language tag, 0, translated keyword, 0, text
            const language = data.indexOf(0, end + 3);
            const translated = data.indexOf(0, language + 1);
            texts[data.toString("latin1", 0, end)] = data.toString("utf8", translated + 1);
        }
    }
    return texts;
}

// The fields recorded in a picture's "Kvirlamo picture" text, by name.
export function RecordedFields(bytes) {
    const record = PngTexts(bytes)["Kvirlamo picture"];
    if (!record) throw new Error("the picture has no Kvirlamo picture text");
    return Object.fromEntries(record.split(" ").filter((word) => word.includes("=")).map((word) => word.split("=")));
}

// The first pixel at which two decoded pictures differ, or null when they are the same.
export function FirstDifference(a, b) {
    if (a.width !== b.width || a.height !== b.height) return `${a.width}×${a.height} against ${b.width}×${b.height}`;
    for (let p = 0; p < a.width * a.height; ++p) {
        if (a.rgba.readUInt32BE(p * 4) !== b.rgba.readUInt32BE(p * 4)) {
            return `pixel (${p % a.width}, ${Math.floor(p / a.width)}): ` +
                `${a.rgba.readUInt32BE(p * 4).toString(16)} against ${b.rgba.readUInt32BE(p * 4).toString(16)}`;
        }
    }
    return null;
}
