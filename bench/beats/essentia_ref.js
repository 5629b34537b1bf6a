// Reference tempo and beats with essentia.js's RhythmExtractor2013 (multifeature), from npm
// (reference only, never shipped). Usage: node essentia_ref.js FILE.wav
// → line 1: tempo, line 2: beat times in seconds.
// The extractor is made for 44.1 kHz; a file at half that rate is upsampled by two (linear
// interpolation: the files carry nothing above 11 kHz that the beat needs).
const { EssentiaWASM, Essentia } = require('essentia.js');
const { mono, rate } = require('./wav_mono')(process.argv[2]);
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
