// The player for other sites: plays one "ZAM" or "TAV" file from a URL in a
// canvas, as the viewer plays it.
//
//   <script type="module" src="zamplayer.js"></script>
//   <zam-player src="walk.zam" zoom="3"></zam-player>
//
// or, in a module of the site's own:
//
//   import { playZam } from './zamplayer.js';
//   const playback = await playZam(canvas, 'walk.zam', { zoom: 3 });
export { fetchZamAnimation, loadZamDecoder, openZamAnimation } from './animation.js';
export { drawZamFrame, ZamPlayback } from './playback.js';
import { fetchZamAnimation } from './animation.js';
import { ZamPlayback } from './playback.js';

// A file that does not open: the document's message and its cause.
export class ZamOpenError extends Error {
  constructor(animation) {
    super(`${animation.message} ${animation.cause}`.trim());
    this.name = 'ZamOpenError';
    this.animation = animation;
  }
}

// Fetches url and plays it in canvas; resolves to its ZamPlayback (play,
// pause, toggle, step, setZoom), rejects with a ZamOpenError.
export async function playZam(canvas, url, { zoom = 1, autoplay = true } = {}) {
  const animation = await fetchZamAnimation(url);
  if (animation.status !== 0) throw new ZamOpenError(animation);
  const playback = new ZamPlayback(canvas, animation, { zoom });
  return autoplay ? playback.play() : playback;
}

const ZAM_PLAYER_STYLE = `
  :host { display: inline-block; }
  canvas { display: block; image-rendering: pixelated; }
  p { margin: 0; color: #a4262c; font: 0.9em system-ui, sans-serif; }
`;

// <zam-player src="URL" zoom="N">: "zam-load" when the file plays,
// "zam-error" (detail: message and cause) when it does not open. A click
// pauses and plays; .playback gives the ZamPlayback.
export class ZamPlayerElement extends HTMLElement {
  static observedAttributes = ['src', 'zoom'];
  #canvas;
  #error;
  #load = 0;
  #resume = false;

  constructor() {
    super();
    const root = this.attachShadow({ mode: 'open' });
    const style = document.createElement('style');
    style.textContent = ZAM_PLAYER_STYLE;
    this.#canvas = document.createElement('canvas');
    this.#canvas.setAttribute('part', 'canvas');
    this.#error = document.createElement('p');
    this.#error.setAttribute('part', 'error');
    this.#error.hidden = true;
    root.append(style, this.#canvas, this.#error);
    this.playback = null;
    this.addEventListener('click', () => this.playback?.toggle());
  }

  get canvas() { return this.#canvas; }

  connectedCallback() {
    if (this.#resume) this.playback.play();
    else if (!this.playback && this.getAttribute('src')) this.#open();
    this.#resume = false;
  }

  // Off the page it stops its timer; put back, it plays on where it was.
  disconnectedCallback() {
    this.#resume = this.playback?.playing ?? false;
    this.playback?.pause();
  }

  attributeChangedCallback(name, before, after) {
    if (!this.isConnected || before === after) return;
    if (name === 'src') this.#open();
    else this.playback?.setZoom(Number.parseInt(after, 10));
  }

  async #open() {
    const load = ++this.#load;
    this.playback?.dispose();
    this.playback = null;
    const animation = await fetchZamAnimation(this.getAttribute('src'));
    if (load !== this.#load) return;  // src changed meanwhile
    if (animation.status !== 0) {
      this.#error.textContent = `${animation.message} ${animation.cause}`;
      this.#error.hidden = false;
      this.dispatchEvent(new CustomEvent('zam-error', {
        detail: { message: animation.message, cause: animation.cause },
      }));
      return;
    }
    this.#error.hidden = true;
    const zoom = Number.parseInt(this.getAttribute('zoom'), 10) || 1;
    this.playback = new ZamPlayback(this.#canvas, animation, { zoom }).play();
    this.dispatchEvent(new CustomEvent('zam-load', { detail: { animation } }));
  }
}

if (!customElements.get('zam-player')) customElements.define('zam-player', ZamPlayerElement);
