// Opens "ZAM" files and "TAV" streams with the decoding library compiled to
// WebAssembly, and gives the animation as the viewer plays it: every frame as
// palette indices, the palette, each frame's delay, whether it loops, and the
// properties the information dialog shows. Nothing leaves the browser.
import createZamDecoder from './zamdecoder.js';

export const ZAM_ERROR_FILE_OPEN = 240;
export const ZAM_ERROR_NO_MEMORY = 241;
// The document's messages for a file that cannot be read, and for memory
// that cannot be had.
const ZAM_FILE_OPEN_MESSAGE = 'File open error!';
const ZAM_NO_MEMORY_MESSAGE = 'ZAM Decoding ERROR';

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

// Opens an animation from the bytes of a file (a Uint8Array or ArrayBuffer).
export async function openZamAnimation(data) {
  const bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
  const M = await loadZamDecoder();
  const noMemory = () => zamFailure(ZAM_ERROR_NO_MEMORY, ZAM_NO_MEMORY_MESSAGE,
                                    M.UTF8ToString(M._zam_error_text(ZAM_ERROR_NO_MEMORY)));
  const file = M._malloc(Math.max(bytes.length, 1));
  if (!file) return noMemory();
  M.HEAPU8.set(bytes, file);
  const handle = M._zam_animation_open_memory(file, bytes.length, 0);
  M._free(file);
  if (!handle) return noMemory();
  try {
    return zamReadAnimation(M, handle);
  } finally {
    M._zam_animation_free(handle);
  }
}

// Copies out of the module what the page plays and shows. The heap may grow
// (and move) at any call, so it is looked up afresh after each.
function zamReadAnimation(M, handle) {
  const text = (f) => M.UTF8ToString(f(handle));
  const animation = Object.assign(zamEmptyAnimation(), {
    status: M._zam_animation_status(handle),
    message: text(M._zam_animation_message),
    cause: text(M._zam_animation_cause),
    headerRead: M._zam_animation_header_read(handle) === 1,
  });
  if (!animation.headerRead) return animation;
  Object.assign(animation, {
    kind: M._zam_animation_kind(handle),
    width: M._zam_animation_width(handle),
    height: M._zam_animation_height(handle),
    bitsPerPixel: M._zam_animation_bits_per_pixel(handle),
    frameCount: M._zam_animation_frame_count(handle),
    loop: M._zam_animation_loop(handle) === 1,
    variableDelay: M._zam_animation_variable_delay(handle) !== 0,
    paletteKind: M._zam_animation_palette_kind(handle),
    compression: M._zam_animation_compression(handle),
    colourCount: M._zam_animation_colour_count(handle),
  });
  const palette = M._zam_animation_palette(handle);
  if (palette) animation.palette.set(M.HEAPU8.subarray(palette, palette + 768));
  const pixels = animation.width * animation.height;
  const decoded = M._zam_animation_decoded_frames(handle);
  for (let i = 0; i < decoded; i++) {
    const frame = M._zam_animation_frame(handle, i);
    animation.frames.push(M.HEAPU8.slice(frame, frame + pixels));
    animation.delays.push(M._zam_animation_delay_ticks(handle, i));
    animation.durations.push(M._zam_animation_duration_ms(handle, i));
  }
  return animation;
}

// No stream of these formats is larger: a larger file is read only that far
// (and one byte more, which makes the library refuse it).
async function zamMaxFileSize() {
  return (await loadZamDecoder())._zam_web_max_file_size();
}

// Reads a File (from a file chooser or a drop) and opens it.
export async function openZamFile(file) {
  let bytes;
  try {
    bytes = await file.slice(0, await zamMaxFileSize() + 1).arrayBuffer();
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
  const most = await zamMaxFileSize();
  return openZamAnimation(bytes.byteLength > most ? bytes.slice(0, most + 1) : bytes);
}
