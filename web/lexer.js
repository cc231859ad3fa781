// What the page loads once CodeMirror is up: the package, its WebAssembly module, its dump and its
// CodeMirror extension, in a chunk of their own so that a module that cannot load is reported.
export { kindFamily, kindName } from 'exprlex';
export { dump } from 'exprlex/dump';
export { exprlex, tokenAt, tokensOf, ExprlexTokens } from 'exprlex/codemirror';
