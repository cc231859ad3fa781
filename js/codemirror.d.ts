// Declarations of exprlex/codemirror, the package's CodeMirror 6 extension.
import type { ChangeSet, EditorState, Extension, StateField, Text as Doc } from '@codemirror/state';
import type { HighlightStyle } from '@codemirror/language';
import type { LintSource } from '@codemirror/lint';
import type { Tag } from '@lezer/highlight';

/** The families of kinds that are highlighted; blanks are left alone. */
export type HighlightedFamily = 'operator' | 'symbol' | 'number' | 'string' | 'comment' | 'error';

/** The highlight tag each family is styled by: operator, variableName, number, string, comment, invalid. */
export declare const familyTags: Readonly<Record<HighlightedFamily, Tag>>;

/**
 * The tokens of a document, comments and blanks among them, so that they tile it: token i spans
 * from(i) to to(i), positions in UTF-16 code units as CodeMirror's.
 */
export declare class ExprlexTokens {
  private constructor();
  /** The tokens of a whole text. */
  static of(text: string): ExprlexTokens;
  /** The number of tokens. */
  readonly count: number;
  /** The length of the document. */
  readonly length: number;
  /** The kind code of token i, a value of Kind. */
  kind(i: number): number;
  from(i: number): number;
  to(i: number): number;
  /** The index of the token that holds position pos, or -1 outside the document. */
  indexAt(pos: number): number;
  /** The tokens after changes, whose new document is doc; only what they can change is lexed again. */
  apply(changes: ChangeSet, doc: Doc): ExprlexTokens;
}

/** The state field that holds the document's tokens, kept as it changes. */
export declare const exprlexTokens: StateField<ExprlexTokens>;

/** The tokens of a state: its field's, or the document lexed on the spot. */
export declare function tokensOf(state: EditorState): ExprlexTokens;

/** A token as tokenAt gives it. */
export interface TokenInfo {
  /** The kind code. */
  kind: number;
  /** The kind's name, as kindName gives it. */
  name: string;
  /** The kind's family, as kindFamily gives it. */
  family: string;
  from: number;
  to: number;
}

/**
 * The token at pos; with side -1, the one that ends at pos when a token starts there, as a hover
 * tooltip's side. Null past the end of the document.
 */
export declare function tokenAt(state: EditorState, pos: number, side?: -1 | 1): TokenInfo | null;

/** The tokens' field and highlighting of the visible ones by family, through the editor's highlight style. */
export declare function exprlexHighlighting(): Extension;

/** A highlight style for the families, which exprlex() adds as a fallback. */
export declare const exprlexHighlightStyle: HighlightStyle;

/** A lint source for @codemirror/lint's linter: each error token, with the library's message. */
export declare function exprlexLinter(): LintSource;

/** A hover tooltip with the token's kind name and code, a string's value and an error's message. */
export declare function exprlexHover(options?: { hideOnChange?: boolean | 'touch'; hoverTime?: number }): Extension;

/** What exprlex() includes. */
export interface ExprlexConfig {
  /** Diagnostics for error tokens (default true). */
  lint?: boolean;
  /** Milliseconds after a change before the diagnostics are renewed (the linter's default when left out). */
  lintDelay?: number;
  /** The hover tooltip (default true). */
  hover?: boolean;
  /** The style used where the editor has no highlight style of its own; null for none. */
  highlightStyle?: HighlightStyle | null;
}

/** Everything for exprlex text in a CodeMirror editor: tokens, highlighting, diagnostics, tooltips. */
export declare function exprlex(config?: ExprlexConfig): Extension;
