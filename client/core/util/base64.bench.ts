import { bench, describe } from 'vitest';
import { fromBase64, toBase64 } from './base64';

const SIZE = 100 * 1024 * 1024;
const bytes = Uint8Array.from({ length: SIZE }, (_, i) => (i * 31 + 7) & 0xff);
const text = toBase64(bytes);

describe('base64 of 100 MiB', () => {
  bench('encode', () => void toBase64(bytes), { iterations: 2, time: 0 });
  bench('decode', () => void fromBase64(text), { iterations: 2, time: 0 });
});
