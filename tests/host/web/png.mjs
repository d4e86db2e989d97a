// A PNG as RGB pixels: the 8-bit colour types the page and the program write;
// and a picture on a screenshot against the picture itself.
import { inflateSync } from 'node:zlib';

export function decodePng(bytes) {
  let at = 8, width = 0, height = 0, type = 0, palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || body[12] !== 0) throw new Error('only 8-bit, non-interlaced PNGs');
    } else if (kind === 'PLTE') palette = body;
    else if (kind === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      rows[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) {
    const s = rows.subarray(i * channels, (i + 1) * channels);
    const colour = type === 3 ? palette.subarray(s[0] * 3, s[0] * 3 + 3) : channels >= 3 ? s : [s[0], s[0], s[0]];
    rgb[i * 3] = colour[0];
    rgb[i * 3 + 1] = colour[1];
    rgb[i * 3 + 2] = colour[2];
  }
  return { width, height, rgb };
}

// The source pixels of `expected` whose colour differs at their centres in
// `captured`, where the picture fills `box` (CSS pixels at one device pixel each).
export function wrongCentres(expected, captured, box) {
  const wrong = [];
  for (let y = 0; y < expected.height; ++y) {
    for (let x = 0; x < expected.width; ++x) {
      const px = Math.floor(box.left + ((x + 0.5) * box.width) / expected.width);
      const py = Math.floor(box.top + ((y + 0.5) * box.height) / expected.height);
      const want = expected.rgb.subarray((y * expected.width + x) * 3, (y * expected.width + x) * 3 + 3);
      const got = captured.rgb.subarray((py * captured.width + px) * 3, (py * captured.width + px) * 3 + 3);
      if (!want.equals(got)) wrong.push(`(${x},${y}) ${[...got]} for ${[...want]}`);
    }
  }
  return wrong;
}
