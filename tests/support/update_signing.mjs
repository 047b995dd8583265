// Signed service answers for the tests, made with the test key pair whose public half the test
// build trusts (tests/fixtures/update/test-signing-key.pem).
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import { repoDir } from './paths.mjs';

const signingKey = crypto.createPrivateKey(
  fs.readFileSync(path.join(repoDir, 'tests/fixtures/update/test-signing-key.pem')));

// {payload, signature}: the payload (an object as JSON, or a text as it is) and its P-256 signature,
// both in base64.
export function signed(payload) {
  const bytes = Buffer.from(typeof payload === 'string' ? payload : JSON.stringify(payload));
  const signature = crypto.sign('sha256', bytes, { key: signingKey, dsaEncoding: 'ieee-p1363' });
  return { payload: bytes.toString('base64'), signature: signature.toString('base64') };
}
