// Reference tempo estimate with the npm package "music-tempo" (reference only, never shipped).
// Usage: node music_tempo_ref.js FILE.wav  → line 1: tempo, line 2: beat times in seconds.
const fs = require('fs');
const MusicTempo = require('music-tempo');
const buf = fs.readFileSync(process.argv[2]);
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
// The package's defaults assume 44.1 kHz; scale its frame sizes to the file's rate.
const scale = rate / 44100;
const mt = new MusicTempo(mono, { bufferSize: Math.round(2048 * scale), hopSize: Math.round(441 * scale) });
// Its beat times are in units of its hop at 44.1 kHz; they come out in seconds when the hop is
// scaled with the rate, as above.
console.log(String(mt.tempo));
console.log(mt.beats.map((b) => b.toFixed(3)).join(' '));
