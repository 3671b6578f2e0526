// Plays an animation on a <canvas> as the viewer plays it: a 100 ms timer
// counts towards the delay of the frame on show and moves on when the count
// reaches it, so frame k shows for delay(k) x 100 ms and a frame whose delay
// is 0 is never left; after the last frame a looping animation starts again
// at frame 0 and a play-once animation stops there. The canvas holds the
// picture at its own size; zoom scales it by whole factors, pixel for pixel.
export const ZAM_TICK_MS = 100;
export const ZAM_ZOOM_MIN = 1;
export const ZAM_ZOOM_MAX = 10;

// Draws frame index of the animation onto the canvas, through its palette.
export function drawZamFrame(canvas, animation, index, image = null) {
  const { width, height, palette } = animation;
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
  const context = canvas.getContext('2d');
  const picture = image ?? context.createImageData(width, height);
  const pixels = animation.frames[index], rgba = picture.data;
  for (let p = 0, q = 0; p < pixels.length; p++, q += 4) {
    const entry = 3 * pixels[p];
    rgba[q] = palette[entry];
    rgba[q + 1] = palette[entry + 1];
    rgba[q + 2] = palette[entry + 2];
    rgba[q + 3] = 255;
  }
  context.putImageData(picture, 0, 0);
  return picture;
}

export class ZamPlayback {
  #timer = 0;
  #ticks = 0;
  #delayTicks = 0;
  #image = null;

  // onChange(playback) follows every change of frame, zoom or play state.
  constructor(canvas, animation, { zoom = ZAM_ZOOM_MIN, onChange = null } = {}) {
    this.canvas = canvas;
    this.animation = animation;
    this.onChange = onChange;
    this.frame = 0;
    this.zoom = ZAM_ZOOM_MIN;
    this.ended = false;
    this.setZoom(zoom);
    if (this.frameCount > 0) this.#show(0);
  }

  get frameCount() { return this.animation.frames.length; }
  get playing() { return this.#timer !== 0; }

  play() {
    if (this.playing || this.frameCount === 0) return this;
    if (this.ended) {
      this.ended = false;
      this.#show(0);
    }
    this.#timer = setInterval(() => this.#tick(), ZAM_TICK_MS);
    this.#changed();
    return this;
  }

  pause() {
    if (!this.playing) return this;
    clearInterval(this.#timer);
    this.#timer = 0;
    this.#changed();
    return this;
  }

  toggle() { return this.playing ? this.pause() : this.play(); }

  // One frame back (by -1) or forward (by 1), wrapping round; playback pauses.
  step(by) {
    if (this.frameCount === 0) return this;
    this.pause();
    this.ended = false;
    this.#show((this.frame + by % this.frameCount + this.frameCount) % this.frameCount);
    return this;
  }

  setZoom(zoom) {
    this.zoom = Math.min(ZAM_ZOOM_MAX, Math.max(ZAM_ZOOM_MIN, Math.trunc(zoom) || ZAM_ZOOM_MIN));
    this.canvas.style.width = `${this.animation.width * this.zoom}px`;
    this.canvas.style.height = `${this.animation.height * this.zoom}px`;
    this.#changed();
    return this;
  }

  zoomIn() { return this.setZoom(this.zoom + 1); }
  zoomOut() { return this.setZoom(this.zoom - 1); }

  // Stops the timer for good (the canvas keeps its last picture).
  dispose() {
    this.onChange = null;
    this.pause();
  }

  #tick() {
    this.#ticks += 1;
    if (this.#ticks !== this.#delayTicks) return;
    let next = this.frame + 1;
    if (next >= this.frameCount) {
      next = 0;
      if (!this.animation.loop) {
        clearInterval(this.#timer);
        this.#timer = 0;
        this.ended = true;
      }
    }
    this.#show(next);
  }

  #show(index) {
    this.frame = index;
    this.#ticks = 0;
    this.#delayTicks = this.animation.delays[index];
    this.#image = drawZamFrame(this.canvas, this.animation, index, this.#image);
    this.#changed();
  }

  #changed() {
    this.onChange?.(this);
  }
}
