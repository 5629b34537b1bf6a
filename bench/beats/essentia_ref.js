// Reference tempo and beats with essentia.js's RhythmExtractor2013 (multifeature), from npm
// (reference only, never shipped). Usage: node essentia_ref.js FILE.wav
// → line 1: tempo, line 2: beat times in seconds.
// The extractor is made for 44.1 kHz; a file at half that rate is upsampled by two (linear
// interpolation: the files carry nothing above 11 kHz that the beat needs).
const fs = require('fs');
const { EssentiaWASM, Essentia } = require('essentia.js');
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
let signal = mono;
if (rate * 2 === 44100) {
  signal = new Float32Array(mono.length * 2);
  for (let i = 0; i < mono.length; i++) {
    signal[2 * i] = mono[i];
    signal[2 * i + 1] = i + 1 < mono.length ? 0.5 * (mono[i] + mono[i + 1]) : mono[i];
  }
} else if (rate !== 44100) {
  process.exit(2);
}
const essentia = new Essentia(EssentiaWASM.EssentiaWASM || EssentiaWASM);
const out = essentia.RhythmExtractor2013(essentia.arrayToVector(signal), 208, 'multifeature', 40);
const ticks = essentia.vectorToArray(out.ticks);
console.log(String(out.bpm));
console.log(Array.from(ticks).map((b) => b.toFixed(3)).join(' '));
