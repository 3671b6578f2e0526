// The browser player in a real browser. Headless Chromium opens the built
// page from file:// and is given every sample (and broken files) through the
// file chooser; each card's canvas is read frame by frame, stepping with the
// keys, and compared with zamtool's frames; zoom, saving a frame, the
// address (?src=&zoom=), the timing of frames and the embeddable
// <zam-player> are checked as a user meets them.
//
//   node player_test.mjs --page DIR --zamtool PATH --samples DIR --chromium PATH [--screenshot PNG]
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync,
         writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, relative, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { Chromium } from './chromium.mjs';
import { readPngRgba, zamtoolFailure, zamtoolFramesRgba, zamtoolInfo } from './expected.mjs';

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].slice(2)] = process.argv[i + 1];
for (const name of ['page', 'zamtool', 'samples', 'chromium'])
  if (!options[name]) {
    console.error(`player_test.mjs: --${name} is missing`);
    process.exit(2);
  }

const pageDir = resolve(options.page);
const pageUrl = pathToFileURL(join(pageDir, 'index.html')).href;
const work = mkdtempSync(join(tmpdir(), 'zam-web-test-'));
let failures = 0;

function check(condition, what) {
  if (!condition) {
    failures += 1;
    console.error(`FAIL ${what}`);
  }
  return condition;
}

async function section(name, run) {
  const start = Date.now();
  try {
    await run();
  } catch (error) {
    failures += 1;
    console.error(`FAIL ${name}: ${error.stack ?? error}`);
  }
  console.log(`${name}: ${Date.now() - start} ms`);
}

// The samples with what zamtool says of them, and files that must not open.
const samples = readdirSync(options.samples).filter((n) => /\.(zam|tav)$/.test(n)).sort()
  .map((name) => {
    const file = resolve(options.samples, name);
    const info = zamtoolInfo(options.zamtool, file);
    return { name, file, info, frames: zamtoolFramesRgba(options.zamtool, file, join(work, name), info) };
  });
function brokenFile(name, bytes) {
  const file = join(work, name);
  writeFileSync(file, bytes);
  return { name, file, failure: zamtoolFailure(options.zamtool, file) };
}
const broken = [
  brokenFile('cut-short.zam', readFileSync(join(options.samples, 'cover.zam')).subarray(0, 40)),
  brokenFile('not-a-zam.zam', 'This is a text file.\n'),
  brokenFile('cut-short.tav', readFileSync(join(options.samples, 'objects-8bpp.tav')).subarray(0, 600)),
  // Larger than any stream: the page reads no more of it than the library may take.
  brokenFile('too-large.zam', Buffer.concat([readFileSync(join(options.samples, 'walk.zam')),
                                             Buffer.alloc(40 * 1024 * 1024)])),
];
const kinds = new Set(samples.map(({ info }) => `${info.format}/${info.bitsPerPixel}`));
check(['zam1/1', 'zam2/2', 'tav/1', 'tav/2', 'tav/4', 'tav/8'].every((k) => kinds.has(k)),
      `the samples cover every kind (${[...kinds].join(' ')})`);

const cardExpr = (i) => `document.querySelectorAll('.card')[${i}]`;

function firstDifference(actual, expected, width) {
  for (let q = 0; q < expected.length; q++)
    if (actual[q] !== expected[q]) {
      const p = q >> 2;
      return `first at (${p % width}, ${Math.floor(p / width)}): ${[...actual.subarray(4 * p, 4 * p + 4)]} ` +
             `instead of ${[...expected.subarray(4 * p, 4 * p + 4)]}`;
    }
  return actual.length === expected.length ? null : `${actual.length} bytes instead of ${expected.length}`;
}

async function canvasRgba(page, canvasExpr) {
  const base64 = await page.evaluate(`(() => {
    const canvas = ${canvasExpr};
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 8192) text += String.fromCharCode(...data.subarray(i, i + 8192));
    return btoa(text);
  })()`);
  return Buffer.from(base64, 'base64');
}

async function canvasBox(page, canvasExpr) {
  return page.evaluate(`(() => { const r = (${canvasExpr}).getBoundingClientRect(); return [r.width, r.height]; })()`);
}

const counterOf = (page, i) =>
  page.evaluate(`${cardExpr(i)}.querySelector('[data-part=counter]').textContent`);
const frameOf = async (page, i) => Number.parseInt((await counterOf(page, i)).match(/Frame (\d+)/)[1], 10) - 1;

// Every frame of every card, stepping forward with the arrow key (and once
// back), compared with zamtool's frames.
async function checkFramesByStepping(page, index, sample) {
  const { name, frames, info } = sample;
  const canvas = `${cardExpr(index)}.querySelector('canvas')`;
  const state = () => page.evaluate(`${cardExpr(index)}.dataset.state`);
  await page.evaluate(`${cardExpr(index)}.focus()`);
  // A play-once animation may have ended by now: space plays it again first.
  if (await state() === 'ended') {
    await page.press(' ');
    check(await state() === 'playing', `${name}: space plays an ended animation again`);
  }
  await page.press(' ');
  let now = await state();
  if (now === 'playing') {  // it ended just before the key, which played it again
    await page.press(' ');
    now = await state();
  }
  check(now === 'paused', `${name}: space pauses`);
  let frame = await frameOf(page, index);
  for (let n = 0; n <= frames.length; n++) {
    const difference = firstDifference(await canvasRgba(page, canvas), frames[frame], info.width);
    check(difference === null, `${name}: frame ${frame} differs from zamtool's: ${difference}`);
    await page.press(n < frames.length ? 'ArrowRight' : 'ArrowLeft');
    const next = (frame + (n < frames.length ? 1 : frames.length - 1)) % frames.length;
    check(await frameOf(page, index) === next, `${name}: stepping from frame ${frame} shows frame ${next}`);
    frame = next;
  }
  check(await counterOf(page, index) === `Frame ${frame + 1} / ${frames.length}`, `${name}: the counter`);
  const last = firstDifference(await canvasRgba(page, canvas), frames[frame], info.width);
  check(last === null, `${name}: frame ${frame} after stepping back: ${last}`);
}

function checkInformation(name, shown, info) {
  const delays = info.variableDelay ? info.frameDelays : info.frameDelays.slice(0, 1);
  const expected = {
    'Frame Size': `${info.width} X ${info.height}`,
    'Frame Number': String(info.frameCount),
    'Image Level': { 1: 'Black/White', 2: '4Gray', 4: '', 8: '256Color' }[info.bitsPerPixel],
    'Repeat': info.playOnce ? 'OFF' : 'ON',
    'Variable Delay': info.variableDelay ? 'ON' : 'OFF',
    'Frame Delay': delays.join(','),
    'Palette Type': ['No Palette', 'Include TAV Palette', 'Grayscale Palette'][info.paletteKind] ?? 'Undefined',
  };
  if (info.bitsPerPixel === 8) expected.Compression = info.compression;
  check(JSON.stringify(shown) === JSON.stringify(expected),
        `${name}: information ${JSON.stringify(shown)}, expected ${JSON.stringify(expected)}`);
}

const informationOf = (page, i) => page.evaluate(`(() => {
  const shown = {};
  for (const term of ${cardExpr(i)}.querySelectorAll('dt')) {
    const detail = term.nextElementSibling, list = detail.querySelector('select');
    shown[term.textContent] = list ? [...list.options].map((o) => o.text).join(',') : detail.textContent;
  }
  return shown;
})()`);

async function checkZoom(page, index, sample) {
  const { name, info } = sample;
  const canvas = `${cardExpr(index)}.querySelector('canvas')`;
  const expectZoom = async (zoom, how) => {
    const [width, height] = await canvasBox(page, canvas);
    check(width === info.width * zoom && height === info.height * zoom,
          `${name}: ${how}: canvas ${width} x ${height}, expected ${info.width * zoom} x ${info.height * zoom}`);
  };
  await expectZoom(2, 'zoom=2 in the address');
  check(await page.evaluate(`getComputedStyle(${canvas}).imageRendering`) === 'pixelated', `${name}: pixelated`);
  await page.evaluate(`${cardExpr(index)}.focus()`);
  await page.press('+');
  await expectZoom(3, 'the + key');
  const [x, y] = await page.evaluate(`(() => {
    const button = ${cardExpr(index)}.querySelector('[data-action=zoom-in]');
    button.scrollIntoView();
    const r = button.getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];
  })()`);
  await page.click(x, y);
  await expectZoom(4, 'the zoom-in button');
  for (let i = 0; i < 5; i++) await page.press('-');
  await expectZoom(1, 'the - key, down to the least zoom');
  for (let i = 0; i < 12; i++) await page.press('+');
  await expectZoom(10, 'the + key, up to the greatest zoom');
  await page.press('-');
  await expectZoom(9, 'the - key');
}

async function checkSaveFrame(page, index, sample) {
  const downloads = join(work, 'downloads');
  mkdirSync(downloads, { recursive: true });
  await page.browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  const frame = await frameOf(page, index);
  await page.evaluate(`${cardExpr(index)}.querySelector('[data-action=save]').click()`);
  const stem = sample.name.replace(/\.[^.]*$/, '');
  const expectedName = `${stem}-frame-${String(frame).padStart(3, '0')}.png`;
  const file = join(downloads, expectedName);
  const end = Date.now() + 10000;
  while (!existsSync(file) && Date.now() < end) await new Promise((r) => setTimeout(r, 50));
  if (!check(existsSync(file), `${sample.name}: "Save frame as PNG" wrote ${expectedName}`)) return;
  const png = readPngRgba(readFileSync(file));
  const difference = firstDifference(png.rgba, sample.frames[frame], sample.info.width);
  check(png.width === sample.info.width && png.height === sample.info.height && difference === null,
        `${sample.name}: the saved PNG is ${png.width} x ${png.height}, ${difference ?? 'same pixels'}`);
}

// As a user opens the page: straight from the disk, without file access.
async function fileChooser(chromium) {
  const page = await chromium.newPage({ width: 1400, height: 1000 });
  await page.goto(`${pageUrl}?zoom=2`);
  await page.waitFor(`document.body.dataset.ready === 'true'`);
  const given = [...samples, ...broken];
  await page.setFiles('#chooser', given.map(({ file }) => file));
  await page.waitFor(`document.querySelectorAll('.card').length === ${given.length} &&
                      document.querySelectorAll('.card.loading').length === 0`);
  const cards = await page.evaluate(`[...document.querySelectorAll('.card')].map((card) => ({
    name: card.querySelector('[data-part=name]').textContent, state: card.dataset.state,
    broken: card.classList.contains('broken'),
    message: card.querySelector('[data-part=message]').textContent,
    cause: card.querySelector('[data-part=cause]').textContent }))`);
  given.forEach(({ name }, i) => check(cards[i].name === name, `card ${i} is ${cards[i].name}, expected ${name}`));
  broken.forEach((file, b) => {
    const card = cards[samples.length + b];
    check(card.broken && card.message !== '', `${file.name}: shown as broken (${card.message})`);
    check(file.failure === `${card.message}: ${card.cause}`,
          `${file.name}: "${card.message}" "${card.cause}", zamtool says "${file.failure}"`);
  });
  // The broken files stop nothing else.
  samples.forEach(({ name }, i) => check(!cards[i].broken && cards[i].state === 'playing', `${name}: playing`));

  if (options.screenshot) {
    await new Promise((r) => setTimeout(r, 700));
    writeFileSync(options.screenshot, await page.screenshot());
  }
  for (const [i, sample] of samples.entries()) {
    checkInformation(sample.name, await informationOf(page, i), sample.info);
    await checkFramesByStepping(page, i, sample);
  }
  const widest = samples.reduce((best, s, i) => (s.info.width > samples[best].info.width ? i : best), 0);
  await checkZoom(page, widest, samples[widest]);
  await checkSaveFrame(page, 0, samples[0]);

  const dropped = samples[samples.length - 1];
  await page.dropFiles([dropped.file], 200, 200);
  await page.waitFor(`document.querySelectorAll('.card').length === ${given.length + 1} &&
                      document.querySelectorAll('.card.loading').length === 0`);
  const last = await page.evaluate(`(() => { const card = ${cardExpr(given.length)};
    return [card.querySelector('[data-part=name]').textContent, card.dataset.state]; })()`);
  check(last[0] === dropped.name && last[1] === 'playing', `a dropped file plays in a new card: ${last}`);
  check(page.errors.length === 0, `no errors in the page: ${page.errors.join('; ')}`);
}

// Records, from the page's start, when each card's frame counter changes.
const FRAME_RECORDER = `
  window.zamFrameLog = [];
  new MutationObserver(() => {
    const now = performance.now();
    document.querySelectorAll('.card').forEach((card, index) => {
      const text = card.querySelector('[data-part=counter]').textContent;
      const log = zamFrameLog.filter((entry) => entry[0] === index);
      if (text && (log.length === 0 || log[log.length - 1][1] !== text)) zamFrameLog.push([index, text, now]);
    });
  }).observe(document, { subtree: true, childList: true, characterData: true });`;

// Each frame shows for its delay, within 75 ms (a frame shown a tick too long
// or too short is 100 ms off); a play-once animation stops on frame 0.
async function addressAndTiming(chromium) {
  const page = await chromium.newPage();
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: FRAME_RECORDER });
  const variable = samples.find((s) => s.info.variableDelay && !s.info.playOnce);
  const once = samples.find((s) => s.info.playOnce);
  const url = (s) => encodeURIComponent(relative(pageDir, s.file));
  await page.goto(`${pageUrl}?src=${url(variable)}&src=${url(once)}&src=missing.zam&zoom=3`);
  await page.waitFor(`document.querySelectorAll('.card.loading').length === 0 &&
                      document.querySelectorAll('.card').length === 3`);
  const onceMs = once.info.frameDelays.reduce((a, b) => a + b, 0) * 100;
  const variableMs = variable.info.frameDelays.reduce((a, b) => a + b, 0) * 100;
  await new Promise((r) => setTimeout(r, Math.max(onceMs + 800, variableMs + 300)));
  const log = await page.evaluate('zamFrameLog');

  const changes = (card) => log.filter(([i]) => i === card).map(([, text, time]) =>
    ({ frame: Number.parseInt(text.match(/Frame (\d+)/)[1], 10) - 1, time }));
  const worst = { error: 0 };
  const checkTimes = (sample, seen) => {
    const delays = sample.info.frameDelays;
    for (let k = 1; k < seen.length; k++) {
      const expected = delays[seen[k - 1].frame] * 100, took = seen[k].time - seen[k - 1].time;
      if (Math.abs(took - expected) > worst.error) Object.assign(worst, { error: Math.abs(took - expected) });
      check(Math.abs(took - expected) < 75 && seen[k].frame === (seen[k - 1].frame + 1) % delays.length,
            `${sample.name}: frame ${seen[k - 1].frame} showed ${took.toFixed(0)} ms (expected ${expected}), ` +
            `then frame ${seen[k].frame}`);
    }
  };
  const variableSeen = changes(0);
  check(variableSeen.length > variable.info.frameCount, `${variable.name}: ${variableSeen.length} frame changes`);
  checkTimes(variable, variableSeen);

  const onceSeen = changes(1);
  const onceFrames = onceSeen.map(({ frame }) => frame);
  const expectedFrames = [...once.info.frameDelays.keys(), 0];
  check(JSON.stringify(onceFrames) === JSON.stringify(expectedFrames),
        `${once.name} (play once) shows frames ${onceFrames}, expected ${expectedFrames}`);
  checkTimes(once, onceSeen);
  check(await page.evaluate(`${cardExpr(1)}.dataset.state`) === 'ended', `${once.name}: stopped after playing once`);
  console.log(`  timing: worst ${worst.error.toFixed(1)} ms away from the delays`);

  const missing = await page.evaluate(`[${cardExpr(2)}.classList.contains('broken'),
    ${cardExpr(2)}.querySelector('[data-part=message]').textContent]`);
  check(missing[0] && missing[1] === 'File open error!', `missing.zam: ${missing}`);
  const [width, height] = await canvasBox(page, `${cardExpr(0)}.querySelector('canvas')`);
  check(width === variable.info.width * 3 && height === variable.info.height * 3, `zoom=3: ${width} x ${height}`);
  check(page.errors.length === 0, `no errors in the page: ${page.errors.join('; ')}`);
}

// A site's page with the player: the module and a file copied beside it.
async function embedding(chromium) {
  const site = join(work, 'site');
  mkdirSync(site);
  copyFileSync(join(pageDir, 'zamplayer.js'), join(site, 'zamplayer.js'));
  const sample = samples.find((s) => s.info.format === 'tav' && s.info.bitsPerPixel === 8);
  copyFileSync(sample.file, join(site, sample.name));
  writeFileSync(join(site, 'index.html'), `<!DOCTYPE html>
<script type="module" src="zamplayer.js"></script>
<zam-player id="good" src="${sample.name}" zoom="2"></zam-player>
<zam-player id="bad" src="missing.tav"></zam-player>
<canvas id="own"></canvas>
<script>
  window.events = {};
  for (const id of ['good', 'bad'])
    for (const type of ['zam-load', 'zam-error'])
      document.getElementById(id).addEventListener(type, (e) => { events[id] = [type, e.detail.message ?? '']; });
</script>`);
  const page = await chromium.newPage();
  await page.goto(pathToFileURL(join(site, 'index.html')).href);
  await page.waitFor('window.events.good && window.events.bad');
  const events = await page.evaluate('window.events');
  check(events.good[0] === 'zam-load', `<zam-player src="${sample.name}">: ${events.good}`);
  check(events.bad[0] === 'zam-error' && events.bad[1] === 'File open error!', `<zam-player src="missing.tav">: ${events.bad}`);

  const player = `document.getElementById('good')`;
  await page.evaluate(`${player}.playback.pause(), ${player}.playback.step(1)`);
  const frame = await page.evaluate(`${player}.playback.frame`);
  const difference = firstDifference(await canvasRgba(page, `${player}.canvas`), sample.frames[frame], sample.info.width);
  check(difference === null, `<zam-player>: frame ${frame}: ${difference}`);
  const box = await canvasBox(page, `${player}.canvas`);
  check(box[0] === 2 * sample.info.width && box[1] === 2 * sample.info.height, `<zam-player zoom="2">: ${box}`);

  // playZam into a canvas of the site's own; and a frame with delay 0 is never left.
  const result = await page.evaluate(`(async () => {
    const { playZam, ZamPlayback } = await import('./zamplayer.js');
    const playback = await playZam(document.getElementById('own'), '${sample.name}');
    const still = new ZamPlayback(document.createElement('canvas'), {
      width: 1, height: 1, palette: new Uint8Array(768), frames: [new Uint8Array(1), new Uint8Array(1)],
      delays: [0, 1], loop: true }).play();
    await new Promise((r) => setTimeout(r, 450));
    return [playback.playing, playback.canvas.width, still.frame, still.playing];
  })()`);
  check(result[0] && result[1] === sample.info.width, `playZam plays: ${result}`);
  check(result[2] === 0 && result[3], `a frame with delay 0 is never left: ${result}`);
  check(page.errors.length === 0, `no errors in the page: ${page.errors.join('; ')}`);
}

try {
  const plain = await Chromium.launch(options.chromium);
  await section('file chooser, frames, zoom, saving (no file access)', () => fileChooser(plain));
  await plain.close();
  const withFiles = await Chromium.launch(options.chromium, { fileAccess: true });
  await section('address and timing', () => addressAndTiming(withFiles));
  await section('embedding', () => embedding(withFiles));
  await withFiles.close();
} finally {
  rmSync(work, { recursive: true, force: true });
}
console.log(failures === 0 ? 'web player: all checks passed' : `web player: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
