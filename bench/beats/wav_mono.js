// Reads a 16-bit PCM WAV file for the reference scripts: the first 90 s mixed to mono floats.
// Exits with status 1 when the file is not 16-bit PCM.
const fs = require('fs');

module.exports = function readMono(path) {
  const buf = fs.readFileSync(path);
  let off = 12, rate = 0, channels = 1, bits = 16, data = null;
  while (off + 8 <= buf.length) {
    const id = buf.toString('ascii', off, off + 4), size = buf.readUInt32LE(off + 4);
    if (id === 'fmt ') { channels = buf.readUInt16LE(off + 10); rate = buf.readUInt32LE(off + 12); bits = buf.readUInt16LE(off + 22); }
    if (id === 'data') { data = buf.subarray(off + 8, off + 8 + size); break; }
    off += 8 + size + (size % 2);
  }
  if (!data || bits !== 16) { process.exit(1); }
  const frames = Math.floor(data.length / 2 / channels);
  const maxFrames = Math.min(frames, Math.floor(90 * rate));
  const mono = new Float32Array(maxFrames);
  for (let i = 0; i < maxFrames; i++) {
    let s = 0;
    for (let c = 0; c < channels; c++) s += data.readInt16LE(2 * (i * channels + c));
    mono[i] = s / channels / 32768;
  }
  return { mono, rate };
};
