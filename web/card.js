// One opened file on the page: its picture playing on a canvas, the controls,
// the frame counter and the information; or, for a file that does not open,
// the document's message and its cause.
import { ZamPlayback } from './playback.js';
import { zamInformation } from './information.js';

const ZAM_CARD_TEMPLATE = document.getElementById('zam-card');

function zamFrameFileName(name, frame) {
  const stem = name.replace(/\.[^.]*$/, '') || 'frame';
  return `${stem}-frame-${String(frame).padStart(3, '0')}.png`;
}

export class ZamCard {
  #playback = null;

  constructor(name, { zoom = 1, onClose = null } = {}) {
    this.name = name;
    this.initialZoom = zoom;
    this.element = ZAM_CARD_TEMPLATE.content.firstElementChild.cloneNode(true);
    this.element.zamCard = this;
    this.#part('name').textContent = name;
    this.#part('close').addEventListener('click', () => {
      this.dispose();
      this.element.remove();
      onClose?.(this);
    });
    for (const button of this.element.querySelectorAll('[data-action]'))
      button.addEventListener('click', () => this.#act(button.dataset.action));
  }

  get playback() { return this.#playback; }

  show(animation) {
    if (animation.status !== 0) return this.fail(animation.message, animation.cause);
    this.element.classList.remove('loading');
    this.element.classList.add('ready');
    this.#playback = new ZamPlayback(this.#part('canvas'), animation, {
      zoom: this.initialZoom,
      onChange: (playback) => this.#update(playback),
    });
    this.#fillInformation(animation);
    this.#playback.play();
    return this;
  }

  fail(message, cause) {
    this.element.classList.remove('loading');
    this.element.classList.add('broken');
    this.#part('message').textContent = message;
    this.#part('cause').textContent = cause;
    return this;
  }

  // Space, the arrow keys, + and -; true when the key was for the card.
  handleKey(event) {
    if (!this.#playback || event.ctrlKey || event.metaKey || event.altKey) return false;
    const action = { ' ': 'play', ArrowLeft: 'back', ArrowRight: 'forward',
                     '+': 'zoom-in', '=': 'zoom-in', '-': 'zoom-out' }[event.key];
    if (!action) return false;
    this.#act(action);
    return true;
  }

  dispose() {
    this.#playback?.dispose();
  }

  #act(action) {
    const playback = this.#playback;
    if (!playback) return;
    switch (action) {
    case 'zoom-in': playback.zoomIn(); break;
    case 'zoom-out': playback.zoomOut(); break;
    case 'back': playback.step(-1); break;
    case 'forward': playback.step(1); break;
    case 'play': playback.toggle(); break;
    case 'save': this.#saveFrame(); break;
    }
  }

  #saveFrame() {
    const frame = this.#playback.frame;
    this.#part('canvas').toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = zamFrameFileName(this.name, frame);
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }, 'image/png');
  }

  #update(playback) {
    this.#part('zoom').textContent = `×${playback.zoom}`;
    this.#part('counter').textContent = `Frame ${playback.frame + 1} / ${playback.frameCount}`;
    const play = this.#part('play');
    play.textContent = playback.playing ? 'Pause' : 'Play';
    this.element.dataset.state = playback.playing ? 'playing' : playback.ended ? 'ended' : 'paused';
  }

  #fillInformation(animation) {
    const list = this.#part('information');
    list.replaceChildren();
    for (const [label, value] of zamInformation(animation)) {
      const term = document.createElement('dt');
      term.textContent = label;
      const detail = document.createElement('dd');
      if (Array.isArray(value)) {
        const delays = document.createElement('select');
        delays.setAttribute('aria-label', `${label} (100 ms ticks)`);
        for (const delay of value) delays.add(new Option(String(delay)));
        detail.append(delays);
      } else {
        detail.textContent = value;
      }
      list.append(term, detail);
    }
  }

  #part(name) {
    return this.element.querySelector(`[data-part="${name}"]`);
  }
}
