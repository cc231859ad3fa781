// Stops `npm pack` when the build's files are missing from the package folder.
import { existsSync } from 'node:fs';

const built = ['exprlex.wasm', 'kinds.d.ts', 'LICENSE'].filter((f) => !existsSync(new URL(`../${f}`, import.meta.url)));
if (built.length > 0) {
  console.error(`exprlex: ${built.join(', ')} missing from the package folder: build them with cmake --workflow --preset js`);
  process.exit(1);
}
