// Opens "ZAM" files and "TAV" streams with the decoding library compiled to
// WebAssembly, and gives the animation as the viewer plays it: every frame as
// palette indices, the palette, each frame's delay, whether it loops, and the
// properties the information dialog shows. Nothing leaves the browser.
import createZamDecoder from './zamdecoder.js';

// No stream of these formats is larger; bigger files are refused unread.
export const ZAM_MAX_FILE_SIZE = 16 * 1024 * 1024;
export const ZAM_ERROR_FILE_OPEN = 240;
const ZAM_FILE_OPEN_MESSAGE = 'File open error!';

let zamModulePromise = null;

// The WebAssembly module, made once per page.
export function loadZamDecoder() {
  zamModulePromise ??= createZamDecoder();
  return zamModulePromise;
}

function zamEmptyAnimation() {
  return {
    status: 0, message: '', cause: '',
    headerRead: false, kind: 0, width: 0, height: 0, bitsPerPixel: 0, frameCount: 0,
    loop: false, variableDelay: false, paletteKind: 0, compression: 0,
    palette: new Uint8Array(768), colourCount: 0,
    frames: [], delays: [], durations: [],
  };
}

function zamFailure(status, message, cause) {
  return Object.assign(zamEmptyAnimation(), { status, message, cause });
}

// The decoder objects' five operations, driven as the viewer's document
// drives them.
const WORK_BUFFER1 = 65536, WORK_BUFFER2 = 34000, FRAME_BUFFER = 65536, DELAYS = 256;
const PREPARE_CALL_LIMIT = 1000000;

function zamDefaultPalette(bitsPerPixel, palette) {
  palette.fill(255);
  const grey = (i, level) => palette.fill(level, 3 * i, 3 * i + 3);
  if (bitsPerPixel === 1) grey(1, 0);
  if (bitsPerPixel === 2) [255, 192, 128, 0].forEach((level, i) => grey(i, level));
  if (bitsPerPixel === 4) for (let i = 0; i < 16; i++) grey(i, 255 - 17 * i);
  if (bitsPerPixel === 8) {
    const levels3 = [0, 36, 73, 109, 146, 182, 219, 255], levels2 = [0, 85, 170, 255];
    for (let i = 0; i < 256; i++)
      palette.set([levels3[i >> 5], levels3[(i >> 2) & 7], levels2[i & 3]], 3 * i);
  }
}

function zamUnpack(packed, width, height, bitsPerPixel) {
  const pixels = new Uint8Array(width * height);
  const perByte = 8 / bitsPerPixel, mask = (1 << bitsPerPixel) - 1;
  const rowBytes = width * bitsPerPixel / 8;
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const byte = packed[y * rowBytes + Math.floor(x / perByte)];
      pixels[y * width + x] = (byte >> (8 - bitsPerPixel * (x % perByte + 1))) & mask;
    }
  return pixels;
}

// Opens an animation from the bytes of a file (a Uint8Array or ArrayBuffer).
export async function openZamAnimation(data) {
  const bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
  const M = await loadZamDecoder();
  const decoderSize = M._zam_decoder_size();
  const total = bytes.length + 16 + decoderSize + WORK_BUFFER1 + WORK_BUFFER2 + FRAME_BUFFER + 4 * (DELAYS + 8);
  const block = M._malloc(total);
  if (!block) return zamFailure(241, 'ZAM Decoding ERROR', 'memory for the frames cannot be had');
  try {
    const storage = (block + 15) & ~15;
    const decoder = M._zam_decoder_init(storage, decoderSize);
    const file = storage + decoderSize;
    const work1 = file + bytes.length + (16 - bytes.length % 16) % 16;
    const work2 = work1 + WORK_BUFFER1, frame = work2 + WORK_BUFFER2;
    const ints = frame + FRAME_BUFFER, delays = ints + 32;
    M.HEAPU8.set(bytes, file);
    const animation = zamEmptyAnimation();
    const cause = () => M.UTF8ToString(M._zam_error_text(M._zam_last_error(decoder)));
    const int = (i) => M.HEAP32[(ints >> 2) + i];

    if (M._zam_read_header(decoder, file, bytes.length, ints, ints + 4, ints + 8, ints + 12,
                           delays, DELAYS, ints + 16, ints + 20) !== 1)
      return Object.assign(animation, { status: M._zam_last_error(decoder), message: 'ZAM Decoding fail!', cause: cause() });
    Object.assign(animation, {
      headerRead: true, kind: M._zam_detect(file, bytes.length),
      frameCount: int(0), width: int(1) || 256, height: int(2) || 256, variableDelay: int(3) !== 0,
      bitsPerPixel: int(4), loop: int(5) === 0,
      compression: bytes.length > 4 && (bytes[4] === 1 || bytes[4] === 2) ? bytes[4] : 0,
    });
    const headerDelays = Array.from(M.HEAP32.subarray(delays >> 2, (delays >> 2) + DELAYS));

    M._zam_init(decoder, work1, WORK_BUFFER1, work2, WORK_BUFFER2, animation.width, animation.height);
    let prepared = 0;
    for (let calls = 0; prepared === 0 && calls < PREPARE_CALL_LIMIT; calls++)
      prepared = M._zam_prepare(decoder, file, bytes.length);
    if (prepared <= 0)
      return Object.assign(animation, { status: M._zam_last_error(decoder), message: 'ZAM Decoding ERROR', cause: cause() });

    const table = M._zam_get_palette(decoder, ints + 24);
    animation.paletteKind = int(6);
    zamDefaultPalette(animation.bitsPerPixel, animation.palette);
    if (animation.paletteKind === 1 && table) animation.palette.set(M.HEAPU8.subarray(table, table + 768));
    animation.colourCount = 1 << animation.bitsPerPixel;

    const { width, height, bitsPerPixel } = animation;
    for (let i = 0; i < animation.frameCount; i++) {
      M.HEAPU8.fill(0, frame, frame + FRAME_BUFFER);
      if (!M._zam_decode_frame(decoder, file, bytes.length, frame, FRAME_BUFFER, i))
        return Object.assign(animation, { status: M._zam_last_error(decoder), message: 'ZAM Decoding fail', cause: cause() });
      animation.frames.push(zamUnpack(M.HEAPU8.subarray(frame, frame + FRAME_BUFFER), width, height, bitsPerPixel));
      const delay = bitsPerPixel !== 1 && animation.variableDelay && i < DELAYS ? headerDelays[i] : headerDelays[0];
      animation.delays.push(delay);
      animation.durations.push(delay * 100);
    }
    return animation;
  } finally {
    M._free(block);
  }
}

// Reads a File (from a file chooser or a drop) and opens it.
export async function openZamFile(file) {
  let bytes;
  try {
    bytes = await file.slice(0, ZAM_MAX_FILE_SIZE + 1).arrayBuffer();
  } catch (error) {
    return zamFailure(ZAM_ERROR_FILE_OPEN, ZAM_FILE_OPEN_MESSAGE, `the file cannot be read (${error.message})`);
  }
  return openZamAnimation(bytes);
}

// Fetches a file by URL (relative URLs resolve against the page) and opens
// it. XMLHttpRequest, unlike fetch, also reads file:// URLs where the browser
// grants file access.
export async function fetchZamAnimation(url) {
  const href = new URL(url, document.baseURI).href;
  let bytes;
  try {
    bytes = await new Promise((resolve, reject) => {
      const request = new XMLHttpRequest();
      request.open('GET', href);
      request.responseType = 'arraybuffer';
      request.onload = () => {
        const ok = request.status === 200 || (request.status === 0 && request.response);
        if (ok) resolve(request.response);
        else reject(new Error(`HTTP status ${request.status}`));
      };
      request.onerror = () => reject(new Error('the request failed'));
      request.send();
    });
  } catch (error) {
    return zamFailure(ZAM_ERROR_FILE_OPEN, ZAM_FILE_OPEN_MESSAGE, `${href} cannot be fetched: ${error.message}`);
  }
  return openZamAnimation(bytes.byteLength > ZAM_MAX_FILE_SIZE ? bytes.slice(0, ZAM_MAX_FILE_SIZE + 1) : bytes);
}
