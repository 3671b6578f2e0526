// The properties the viewer's information dialog shows, in its order and
// with its texts.
const ZAM_IMAGE_LEVELS = { 1: 'Black/White', 2: '4Gray', 8: '256Color' };
const ZAM_PALETTE_TYPES = { 0: 'No Palette', 1: 'Include TAV Palette', 2: 'Grayscale Palette' };
const ZAM_COMPRESSIONS = { 1: 'RLA', 2: 'MLZ' };

// [label, text] pairs; the "Frame Delay" entry holds a list of delays in
// 100 ms ticks (one a frame when the delay is variable, else the first).
// The compression line is shown for 8-bit files only.
export function zamInformation(animation) {
  const onOff = (on) => (on ? 'ON' : 'OFF');
  const delays = animation.variableDelay
    ? animation.delays.slice(0, animation.frameCount)
    : animation.delays.slice(0, 1);
  const lines = [
    ['Frame Size', `${animation.width} X ${animation.height}`],
    ['Frame Number', String(animation.frameCount)],
    ['Image Level', ZAM_IMAGE_LEVELS[animation.bitsPerPixel] ?? ''],
    ['Repeat', onOff(animation.loop)],
    ['Variable Delay', onOff(animation.variableDelay)],
    ['Frame Delay', delays],
    ['Palette Type', ZAM_PALETTE_TYPES[animation.paletteKind] ?? 'Undefined'],
  ];
  if (animation.bitsPerPixel === 8) lines.push(['Compression', ZAM_COMPRESSIONS[animation.compression] ?? '']);
  return lines;
}
