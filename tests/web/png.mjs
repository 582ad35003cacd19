// Reads the pixels of a PNG as chromium writes its screenshots (8-bit RGB or RGBA, no
// interlacing), enough to check what a picture shows.
import { inflateSync } from 'node:zlib';

export function decodePng(buffer) {
  if (buffer.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let offset = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('latin1', offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], colour = body[9], interlace = body[12];
      if (depth !== 8 || interlace !== 0 || (colour !== 2 && colour !== 6))
        throw new Error(`PNG kind not read here (depth ${depth}, colour ${colour}, interlace ${interlace})`);
      channels = colour === 6 ? 4 : 3;
    } else if (type === 'IDAT') data.push(body);
    else if (type === 'IEND') break;
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = v & 255;
    }
  }
  const at = (px, py) => {
    const i = (Math.floor(py) * width + Math.floor(px)) * channels;
    return [pixels[i], pixels[i + 1], pixels[i + 2]];
  };
  // How many distinct colours (to 4 bits a channel) a sample grid finds: a blank frame has one.
  const variety = () => {
    const seen = new Set();
    for (let y = 0; y < height; y += 7) for (let x = 0; x < width; x += 7) {
      const [r, g, b2] = at(x, y);
      seen.add((r >> 4) << 8 | (g >> 4) << 4 | (b2 >> 4));
    }
    return seen.size;
  };
  return { width, height, at, variety };
}

// True when the colour is within `tolerance` of the expected one on every channel.
export function near(rgb, expected, tolerance = 40) {
  return rgb.every((v, i) => Math.abs(v - expected[i]) <= tolerance);
}
