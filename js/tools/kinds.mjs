// Writes the declaration of Kind from the built module's own kind names:
// `node tools/kinds.mjs OUT.d.ts`.
import { writeFileSync } from 'node:fs';
import { Kind } from '../index.js';

const members = Object.entries(Kind).map(([name, code]) => `  readonly ${JSON.stringify(name)}: ${code};`);
writeFileSync(process.argv[2], `// Written by the build from the library's kind names (tools/kinds.mjs); not edited by hand.
export interface KindCodes {
${members.join('\n')}
}
`);
