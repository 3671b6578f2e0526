// The page: files come from the file chooser, from drops, and from the
// address (index.html?src=URL&src=URL2&zoom=N); each gets a card. Files are
// read in the browser and never sent anywhere.
import { fetchZamAnimation, loadZamDecoder, openZamFile } from './animation.js';
import { ZamCard } from './card.js';
import { ZAM_ZOOM_MAX, ZAM_ZOOM_MIN } from './playback.js';

const cards = document.getElementById('cards');
const chooser = document.getElementById('chooser');
const address = new URLSearchParams(location.search);
const zoom = Math.min(ZAM_ZOOM_MAX, Math.max(ZAM_ZOOM_MIN, Number.parseInt(address.get('zoom'), 10) || ZAM_ZOOM_MIN));
let currentCard = null;

// Cards appear in the order the files were given, whenever each is decoded.
function addCard(name, opening) {
  const card = new ZamCard(name, {
    zoom,
    onClose: () => {
      if (currentCard === card) currentCard = null;
      document.body.classList.toggle('empty', cards.children.length === 0);
    },
  });
  card.element.addEventListener('focusin', () => { currentCard = card; });
  cards.append(card.element);
  document.body.classList.remove('empty');
  currentCard ??= card;
  opening.then((animation) => card.show(animation),
               (error) => card.fail('ZAM Decoding fail!', String(error?.message ?? error)));
  return card;
}

function openFiles(files) {
  for (const file of files) addCard(file.name, openZamFile(file));
}

chooser.addEventListener('change', () => {
  openFiles(chooser.files);
  chooser.value = '';
});

// Dropped files are opened where they land; dropping elsewhere on the page
// must not make the browser navigate away to the file.
document.addEventListener('dragover', (event) => {
  if (!event.dataTransfer?.types.includes('Files')) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) document.body.classList.remove('dragging');
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  if (event.dataTransfer?.files.length) openFiles(event.dataTransfer.files);
});

// Keys go to the card that has the focus, or else to the one last used.
document.addEventListener('keydown', (event) => {
  const target = event.target;
  if (target instanceof HTMLSelectElement || target instanceof HTMLInputElement) return;
  const card = target.closest?.('.card')?.zamCard ?? currentCard;
  if (card?.handleKey(event)) event.preventDefault();
});

for (const src of address.getAll('src')) {
  const name = decodeURIComponent(new URL(src, document.baseURI).pathname.split('/').pop() || src);
  addCard(name, fetchZamAnimation(src));
}

loadZamDecoder().then((module) => {
  document.getElementById('version').textContent = `decoder ${module.UTF8ToString(module._zam_web_version())}`;
  document.body.dataset.ready = 'true';
});
