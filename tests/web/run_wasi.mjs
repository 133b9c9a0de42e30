// Runs a WebAssembly command module under node's WASI:
//   node --experimental-wasi-unstable-preview1 run_wasi.mjs module.wasm [arguments...]
// with standard input and output passed through and the exit code kept. Node 18 needs the flag;
// later versions accept it and need nothing.
import { readFile } from 'node:fs/promises';
import process from 'node:process';
import { WASI } from 'node:wasi';

const [path, ...args] = process.argv.slice(2);
const wasi = new WASI({ version: 'preview1', args: [path, ...args], env: {}, returnOnExit: true });
const module = await WebAssembly.compile(await readFile(path));
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
process.exitCode = wasi.start(instance);
