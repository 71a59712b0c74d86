// The pixels of a PNG, and their average brightness and its spread, enough
// to tell a blank screenshot from a drawn one and a light one from a dark
// one. Reads 8-bit grey, RGB and RGBA images without interlacing.
import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';

const CHANNELS = { 0: 1, 2: 3, 4: 2, 6: 4 };

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The pixels of a PNG: `grey(x, y)` and `rgb(x, y)`.
export function decodePng(bytes, name = 'the PNG') {
  let offset = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = CHANNELS[body[9]];
      if (body[8] !== 8 || !channels || body[12] !== 0) throw new Error(`${name}: unsupported PNG layout`);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = new Uint8Array(stride * height);
  for (let y = 0; y < height; y += 1) {
    const filter = raw[y * (stride + 1)];
    const row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const line = pixels.subarray(y * stride, (y + 1) * stride);
    const previous = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : new Uint8Array(stride);
    for (let x = 0; x < stride; x += 1) {
      const left = x >= channels ? line[x - channels] : 0;
      const up = previous[x];
      const upLeft = x >= channels ? previous[x - channels] : 0;
      const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
      line[x] = (row[x] + predictor) & 0xff;
    }
  }
  const rgb = (x, y) => {
    const base = y * stride + x * channels;
    return channels < 3 ? [pixels[base], pixels[base], pixels[base]] : [pixels[base], pixels[base + 1], pixels[base + 2]];
  };
  const grey = (x, y) => {
    const [r, g, b] = rgb(x, y);
    return (r * 299 + g * 587 + b * 114) / 1000;
  };
  return { width, height, rgb, grey };
}

export function pngStats(path) {
  const image = decodePng(readFileSync(path), path);
  let sum = 0;
  let squares = 0;
  for (let y = 0; y < image.height; y += 1) {
    for (let x = 0; x < image.width; x += 1) {
      const grey = image.grey(x, y);
      sum += grey;
      squares += grey * grey;
    }
  }
  const count = image.width * image.height;
  const mean = sum / count;
  return { width: image.width, height: image.height, mean, spread: Math.sqrt(Math.max(0, squares / count - mean * mean)) };
}
