/**
 * Finds the text keys a source file uses, so that a key without a text is caught before it reaches
 * a screen. Pure: it reads the given source text (.ts, or .vue with its template) and nothing else.
 */
import ts from 'typescript';
import { parse as parseSfc } from 'vue/compiler-sfc';

export interface KeyUse {
  readonly text: string;
  readonly line: number;
}

export interface KeyUsage {
  /** Keys passed to `t`/`$t` as literals, and other literals shaped like a key of a known section. */
  readonly keys: readonly KeyUse[];
  /** The static start of template-literal keys (`nav.` of `t(\`nav.${id}\`)`). */
  readonly prefixes: readonly KeyUse[];
}

/**
 * Literals shaped like a key of a known section that are not texts. Each entry says why, so that a
 * new collision is a decision, not an accident.
 */
export const NOT_TEXT_KEYS: ReadonlyMap<string, string> = new Map([
  ['recovery.put', 'command kind of the command bus: stores a text-history revision'],
  ['project.put', 'command kind of the command bus: writes a project'],
  ['project.remove', 'command kind of the command bus: removes a project'],
  ['heading.put', 'command kind of the command bus: writes a heading'],
  ['area.put', 'command kind of the command bus: writes an area'],
  ['account.adoptedFrom', 'meta entry key: the database whose anonymous data an account adopted'],
  ['app.opened', 'usage event name of the account statistics: the app was opened or returned to'],
]);

const TRANSLATE_NAMES = new Set(['t', '$t']);
const KEY_SHAPE = /^([A-Za-z][A-Za-z0-9]*)\.[A-Za-z0-9_]+(\.[A-Za-z0-9_]+)?$/;

interface Collector {
  readonly sections: ReadonlySet<string>;
  readonly keys: KeyUse[];
  readonly prefixes: KeyUse[];
}

function lineAt(source: string, offset: number): number {
  let line = 1;
  for (let i = 0; i < offset && i < source.length; i += 1) if (source.charCodeAt(i) === 10) line += 1;
  return line;
}

function isTranslateCall(node: ts.CallExpression): boolean {
  const callee = node.expression;
  if (ts.isIdentifier(callee)) return TRANSLATE_NAMES.has(callee.text);
  if (ts.isPropertyAccessExpression(callee)) return TRANSLATE_NAMES.has(callee.name.text);
  return false;
}

function startsWithSection(text: string, sections: ReadonlySet<string>): boolean {
  const dot = text.indexOf('.');
  return dot > 0 && sections.has(text.slice(0, dot));
}

/** Walks one piece of TypeScript; `lineOf` maps an offset in it to a line of the whole file. */
function collectFromCode(code: string, lineOf: (offset: number) => number, into: Collector): void {
  const file = ts.createSourceFile('usage.ts', code, ts.ScriptTarget.Latest, true, ts.ScriptKind.TS);
  const keyArguments = new Set<ts.Node>();
  const record = (list: KeyUse[], text: string, node: ts.Node) =>
    list.push({ text, line: lineOf(node.getStart(file)) });
  const visit = (node: ts.Node): void => {
    if (ts.isCallExpression(node) && isTranslateCall(node)) {
      const [first] = node.arguments;
      if (first && (ts.isStringLiteral(first) || ts.isNoSubstitutionTemplateLiteral(first))) {
        record(into.keys, first.text, first);
        keyArguments.add(first);
      } else if (first && ts.isTemplateExpression(first)) {
        record(into.prefixes, first.head.text, first);
        keyArguments.add(first);
      }
    } else if (
      (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) &&
      !keyArguments.has(node)
    ) {
      const shape = KEY_SHAPE.exec(node.text);
      if (shape && into.sections.has(shape[1] as string)) record(into.keys, node.text, node);
    } else if (
      ts.isTemplateExpression(node) &&
      !keyArguments.has(node) &&
      startsWithSection(node.head.text, into.sections)
    ) {
      record(into.prefixes, node.head.text, node);
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
}

interface TemplateNode {
  readonly type: number;
  readonly props?: readonly TemplateNode[];
  readonly children?: readonly TemplateNode[];
  readonly exp?: { readonly content: string; readonly loc: { readonly start: { readonly offset: number } } };
  readonly content?: unknown;
}

const ELEMENT = 1;
const INTERPOLATION = 5;
const DIRECTIVE = 7;

function isExpression(value: unknown): value is NonNullable<TemplateNode['exp']> {
  return typeof value === 'object' && value !== null && 'content' in value && 'loc' in value;
}

function collectFromVue(source: string, into: Collector): void {
  const { descriptor } = parseSfc(source, { filename: 'usage.vue' });
  const lineOf = (base: number) => (offset: number) => lineAt(source, base + offset);
  for (const block of [descriptor.script, descriptor.scriptSetup]) {
    if (block) collectFromCode(block.content, lineOf(block.loc.start.offset), into);
  }
  const expressionIn = (exp: NonNullable<TemplateNode['exp']>) =>
    collectFromCode(exp.content, lineOf(exp.loc.start.offset), into);
  const walk = (node: TemplateNode): void => {
    if (node.type === INTERPOLATION && isExpression(node.content)) expressionIn(node.content);
    if (node.type === ELEMENT) {
      for (const prop of node.props ?? []) if (prop.type === DIRECTIVE && prop.exp) expressionIn(prop.exp);
    }
    for (const child of node.children ?? []) walk(child);
  };
  if (descriptor.template?.ast) walk(descriptor.template.ast as TemplateNode);
}

/** The keys and key prefixes a .ts or .vue source uses; comments are skipped. */
export function scanKeyUsage(source: string, fileName: string, sections: ReadonlySet<string>): KeyUsage {
  const into: Collector = { sections, keys: [], prefixes: [] };
  if (fileName.endsWith('.vue')) collectFromVue(source, into);
  else collectFromCode(source, (offset) => lineAt(source, offset), into);
  return { keys: into.keys, prefixes: into.prefixes };
}

export interface KnownKeys {
  readonly keys: ReadonlySet<string>;
  readonly prefixes: ReadonlySet<string>;
  readonly notTexts: ReadonlyMap<string, string>;
}

const WHAT_TO_DO =
  'add the key or allowlist the identifier, with why (keys and prefixes: client/i18n/inventory.ts; ' +
  'identifiers that are not texts: NOT_TEXT_KEYS in client/i18n/keyUsage.ts)';

/** One line per use that the inventory does not answer, naming the file and line. */
export function unknownKeyUses(usage: KeyUsage, fileName: string, known: KnownKeys): string[] {
  const problems: string[] = [];
  for (const use of usage.keys) {
    if (known.keys.has(use.text) || known.notTexts.has(use.text)) continue;
    problems.push(`${fileName}:${use.line}: "${use.text}" is not a text key: ${WHAT_TO_DO}`);
  }
  for (const use of usage.prefixes) {
    if (known.prefixes.has(use.text)) continue;
    problems.push(
      `${fileName}:${use.line}: "${use.text}" is not a declared key prefix: ${WHAT_TO_DO} (the prefix and its completions)`,
    );
  }
  return problems;
}
