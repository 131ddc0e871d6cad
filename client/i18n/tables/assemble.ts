import { SECTION_NAMES } from '../inventory';
import type { TextNode, TextTable } from '../types';

/** One table from the sections of its group modules, in table order. */
export function assembleTable(
  ...groups: readonly Readonly<Record<string, TextNode | undefined>>[]
): TextTable {
  const sections: Record<string, TextNode> = {};
  for (const name of SECTION_NAMES) {
    const section = groups.find((group) => group[name] !== undefined)?.[name];
    if (section !== undefined) sections[name] = section;
  }
  return Object.freeze(sections);
}
