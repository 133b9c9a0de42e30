// Typing under node: the page's own Core (web/page/core.js) decides a text typed in one go (an
// input method's commit, an insertText) of 1 KiB to 1 MiB, as a field's beforeinput does, once.
// The time per character stays the same whatever the length: the decision is linear. Prints the
// median of 11 runs for each length and the ratio per character of 1 MiB to 32 KiB.
//   node typing_bench.mjs build/web/web/poezdka.wasm
import { readFileSync } from 'node:fs';
import process from 'node:process';

const source = readFileSync(new URL('../../web/page/core.js', import.meta.url), 'utf8');
// eslint-disable-next-line no-new-func
const Core = new Function(`${source}\nreturn Core;`)();
const core = new Core(new WebAssembly.Module(readFileSync(process.argv[2])));

function median(f) {
  const times = [];
  for (let k = 0; k < 11; k += 1) {
    const start = process.hrtime.bigint();
    f();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  return times[5];
}

const perCharacter = [];
for (const size of [1 << 10, 32 << 10, 256 << 10, 1 << 20]) {
  const typed = '7.7,'.repeat(size / 4);
  const decided = core.decideTyping(1, '12', '', '', typed, 44);
  if (decided.characters.length !== size / 2 + 1) throw new Error('another decision');
  const ms = median(() => core.decideTyping(1, '12', '', '', typed, 44));
  perCharacter.push((ms * 1e6) / size);
  console.log(`${size} characters in one go: ${ms.toFixed(3)} ms, ` +
              `${perCharacter.at(-1).toFixed(1)} ns a character`);
}
console.log(`per character, 1 MiB against 32 KiB: ${(perCharacter[3] / perCharacter[1]).toFixed(2)}`);
const field = '7'.repeat(1 << 20);
const one = median(() => core.decideTyping(1, field, '', '', '.', 44));
console.log(`one "." into a field of 1 MiB: ${one.toFixed(3)} ms`);
