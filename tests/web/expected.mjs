// What the page must show, from outside the page: zamtool's properties and
// frames of each file, and a PNG reader for the frames the page saves.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

export function zamtoolInfo(zamtool, file) {
  return JSON.parse(execFileSync(zamtool, ['info', '--json', '--quiet', file], { encoding: 'utf8' }))[0];
}

// What zamtool says of a file it cannot open ("message: cause"), without "zamtool: FILE: ".
export function zamtoolFailure(zamtool, file) {
  const run = spawnSync(zamtool, ['info', '--quiet', file], { encoding: 'utf8' });
  if (run.status !== 1) throw new Error(`zamtool info ${file} exited ${run.status}, expected 1`);
  const line = run.stderr.trim().split('\n').pop();
  const prefix = `zamtool: ${file}: `;
  return line.startsWith(prefix) ? line.slice(prefix.length) : line;
}

// PNG chunks as [type, data] pairs.
function pngChunks(png) {
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    chunks.push([png.toString('latin1', at + 4, at + 8), png.subarray(at + 8, at + 8 + length)]);
    at += 12 + length;
  }
  return chunks;
}

// Every frame as RGBA: zamtool's raw frames (palette indices packed at the
// file's depth, leftmost pixel in the high bits) through the palette of
// zamtool's PNG frames.
export function zamtoolFramesRgba(zamtool, file, directory, info) {
  const raw = join(directory, 'raw'), png = join(directory, 'png');
  mkdirSync(directory, { recursive: true });
  execFileSync(zamtool, ['frames', '--quiet', file, '-o', raw, '--raw'], { stdio: 'ignore' });
  execFileSync(zamtool, ['frames', '--quiet', file, '-o', png], { stdio: 'ignore' });
  const plte = pngChunks(readFileSync(join(png, 'frame-000.png'))).find(([type]) => type === 'PLTE');
  if (!plte) throw new Error(`${file}: zamtool's PNG frame has no palette`);
  const palette = plte[1];
  const { width, height, bitsPerPixel: depth } = info;
  const rowBytes = width * depth / 8, perByte = 8 / depth, mask = (1 << depth) - 1;
  return readdirSync(raw).filter((name) => name.endsWith('.raw')).sort().map((name) => {
    const packed = readFileSync(join(raw, name));
    const rgba = Buffer.alloc(width * height * 4);
    for (let y = 0; y < height; y++)
      for (let x = 0; x < width; x++) {
        const byte = packed[y * rowBytes + Math.floor(x / perByte)];
        const index = (byte >> (8 - depth * (x % perByte + 1))) & mask;
        const q = 4 * (y * width + x);
        palette.copy(rgba, q, 3 * index, 3 * index + 3);
        rgba[q + 3] = 255;
      }
    return rgba;
  });
}

// An 8-bit RGB or RGBA PNG without interlacing (what canvas.toBlob writes), as RGBA.
export function readPngRgba(png) {
  if (png.toString('latin1', 1, 4) !== 'PNG') throw new Error('not a PNG file');
  const chunks = pngChunks(png);
  const header = chunks.find(([type]) => type === 'IHDR')[1];
  const width = header.readUInt32BE(0), height = header.readUInt32BE(4);
  const [depth, colourType, , , interlace] = header.subarray(8);
  if (depth !== 8 || (colourType !== 2 && colourType !== 6) || interlace !== 0)
    throw new Error(`PNG of depth ${depth}, colour type ${colourType}, interlace ${interlace}`);
  const channels = colourType === 6 ? 4 : 3, stride = width * channels;
  const data = inflateSync(Buffer.concat(chunks.filter(([type]) => type === 'IDAT').map(([, d]) => d)));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = data[y * (stride + 1)];
    for (let i = 0; i < stride; i++) {
      const x = data[y * (stride + 1) + 1 + i];
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? rows[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      rows[y * stride + i] = (x + predictor) & 255;
    }
  }
  const rgba = Buffer.alloc(width * height * 4, 255);
  for (let p = 0; p < width * height; p++) rows.copy(rgba, 4 * p, channels * p, channels * p + 3);
  return { width, height, rgba };
}
