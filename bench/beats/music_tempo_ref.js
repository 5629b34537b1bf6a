// Reference tempo estimate with the npm package "music-tempo" (reference only, never shipped).
// Usage: node music_tempo_ref.js FILE.wav  → line 1: tempo, line 2: beat times in seconds.
const MusicTempo = require('music-tempo');
const { mono, rate } = require('./wav_mono')(process.argv[2]);
// The package's defaults assume 44.1 kHz; scale its frame sizes to the file's rate.
const scale = rate / 44100;
const mt = new MusicTempo(mono, { bufferSize: Math.round(2048 * scale), hopSize: Math.round(441 * scale) });
// Its beat times are in units of its hop at 44.1 kHz; they come out in seconds when the hop is
// scaled with the rate, as above.
console.log(String(mt.tempo));
console.log(mt.beats.map((b) => b.toFixed(3)).join(' '));
