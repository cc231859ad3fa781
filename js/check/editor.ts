// Uses every name exprlex/codemirror declares, with the CodeMirror packages' own types.
import { EditorState, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { syntaxHighlighting, type HighlightStyle } from '@codemirror/language';
import { linter, type Diagnostic } from '@codemirror/lint';
import type { Tag } from '@lezer/highlight';
import { Kind } from 'exprlex';
import {
  ExprlexTokens, exprlex, exprlexHighlightStyle, exprlexHighlighting, exprlexHover, exprlexLinter, exprlexTokens,
  familyTags, tokenAt, tokensOf, type ExprlexConfig, type HighlightedFamily, type TokenInfo,
} from 'exprlex/codemirror';

const config: ExprlexConfig = { lint: true, lintDelay: 100, hover: false, highlightStyle: null };
const all: Extension = exprlex();
const some: Extension = [exprlexHighlighting(), linter(exprlexLinter()), exprlexHover({ hoverTime: 100 })];
const style: HighlightStyle = exprlexHighlightStyle;
const styled: Extension = syntaxHighlighting(style);
const tag: Tag = familyTags.comment;
const family: HighlightedFamily = 'error';

const state = EditorState.create({ doc: 'a + 1', extensions: [exprlex(config), some, styled] });
const tokens: ExprlexTokens = state.field(exprlexTokens);
const same: ExprlexTokens = tokensOf(state);
for (let i = 0; i < tokens.count; i++) {
  if (tokens.kind(i) === Kind.comment) console.log(tokens.from(i), tokens.to(i));
}
const next = state.update({ changes: { from: 0, insert: 'b' } });
const moved: ExprlexTokens = tokens.apply(next.changes, next.newDoc);
const at: TokenInfo | null = tokenAt(state, 2, -1);
const whole: ExprlexTokens = ExprlexTokens.of('x := 1');
const index: number = whole.indexAt(3) + whole.length;

const view = new EditorView({ state, parent: document.body });
const found = exprlexLinter()(view);
const diagnostics: readonly Diagnostic[] = found instanceof Promise ? [] : found;

// @ts-expect-error a family that is not highlighted.
const blank: HighlightedFamily = 'blank';
// @ts-expect-error the lint delay is a number.
exprlex({ lintDelay: '5' });

console.log(all, tag, family, same, moved, at?.name, index, diagnostics.length, blank);
