// Ed25519ctx, Ed25519ph, Ed448 with contexts and Ed448ph signatures from
// @noble/curves, in the NIST-style record format of the test data.
import { ed25519ctx, ed25519ph } from '@noble/curves/ed25519';
import { ed448, ed448ph } from '@noble/curves/ed448';
import { createHash } from 'node:crypto';

const hex = (b) => Buffer.from(b).toString('hex');
// Deterministic bytes: SHA-256 chained from a label.
function bytes(label, n) {
  let out = Buffer.alloc(0), block = Buffer.from(label);
  while (out.length < n) { block = createHash('sha256').update(block).digest(); out = Buffer.concat([out, block]); }
  return out.subarray(0, n);
}
const variants = [
  ['ed25519ctx', ed25519ctx, 32], ['ed25519ph', ed25519ph, 32], ['ed448', ed448, 57], ['ed448ph', ed448ph, 57],
];
const messages = [0, 1, 3, 64, 200];
const contexts = [0, 1, 3, 255];
let count = 0;
console.log('# Ed25519ctx, Ed25519ph, Ed448 (with contexts) and Ed448ph signatures made by @noble/curves 1.x');
for (const [name, curve, keyBytes] of variants) {
  messages.forEach((mlen, i) => {
    const clen = contexts[(i + count) % contexts.length];
    if (name === 'ed25519ctx' && clen === 0) return;  // Ed25519ctx needs a context
    const secret = bytes(`${name} secret ${i}`, keyBytes);
    const msg = bytes(`${name} message ${i}`, mlen);
    const ctx = bytes(`${name} context ${i}`, clen);
    const sig = curve.sign(msg, secret, { context: ctx });
    if (!curve.verify(sig, msg, curve.getPublicKey(secret), { context: ctx })) throw new Error('self-check');
    console.log(`\nCOUNT = ${count++}\nVARIANT = ${name}\nSECRET = ${hex(secret)}\nPUBLIC = ${hex(curve.getPublicKey(secret))}`);
    console.log(`MESSAGE = ${hex(msg)}\nCONTEXT = ${hex(ctx)}\nSIGNATURE = ${hex(sig)}`);
  });
}
