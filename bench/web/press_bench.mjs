// One press of the page's button, under node: the page's own Core (web/page/core.js) writes the
// three field texts into the page's WebAssembly module, computes the trip and reads the two
// sentences back, as a press on the page does. Prints the median of 21 batches in microseconds.
//   node press_bench.mjs build/web/web/poezdka.wasm
import { readFileSync } from 'node:fs';
import process from 'node:process';

const source = readFileSync(new URL('../../web/page/core.js', import.meta.url), 'utf8');
// eslint-disable-next-line no-new-func
const Core = new Function(`${source}\nreturn Core;`)();
const core = new Core(new WebAssembly.Module(readFileSync(process.argv[2])));

function median(f, batch) {
  const times = [];
  for (let k = 0; k < 21; k += 1) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < batch; i += 1) f();
    times.push(Number(process.hrtime.bigint() - start) / batch / 1000);
  }
  times.sort((a, b) => a - b);
  return times[10];
}

let sink = 0;
const press = () => {
  const r = core.calculateTrip('120', '45,5', '8', true, 44);
  sink += r.cost.length + r.fuel.length;
};
if (core.calculateTrip('120', '45,5', '8', true, 44).fuel !== 'расход топлива составит  19,2 л.') {
  throw new Error('the press gives another sentence');
}
for (let i = 0; i < 20000; i += 1) press();
const whole = median(press, 20000);
const call = median(() => { sink += core.exports.poezdka_calculate_trip(3, 4, 1, 1, 44); }, 20000);
console.log(`one press (texts in, trip, sentences out): ${whole.toFixed(2)} µs, median of 21 batches`);
console.log(`the core's call alone: ${call.toFixed(2)} µs`);
if (sink === 0) console.log('');
