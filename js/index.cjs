// What require('exprlex') gets: the package is an ES module, which loads its
// WebAssembly before its first use and so cannot be required.
throw new Error("exprlex is an ES module and cannot be loaded with require(): use import { scan } from 'exprlex', "
  + "or from CommonJS const { scan } = await import('exprlex')");
