/** Regroups an item menu for a phone sheet: the rarer entries under More, Delete last. */
import { PhDotsThree } from '@phosphor-icons/vue';
import type { MenuNode } from '@ui';

const MORE_IDS = new Set(['create-related', 'remind', 'copy', 'open-in', 'duplicate', 'history']);
const DROPPED_IDS = new Set(['sep3', 'sep4', 'delete']);

export function groupMenuForMobile(nodes: readonly MenuNode[], moreLabel: string): MenuNode[] {
  const more = nodes.filter((node) => MORE_IDS.has(node.id));
  const rest = nodes.filter((node) => !MORE_IDS.has(node.id) && !DROPPED_IDS.has(node.id));
  while (rest.at(-1)?.separator) rest.pop();
  const grouped = [...rest];
  if (more.length > 0) {
    grouped.push(
      { id: 'sep-mobile-more', separator: true },
      { id: 'mobile-more', label: moreLabel, icon: PhDotsThree, children: more },
    );
  }
  const remove = nodes.find((node) => node.id === 'delete');
  if (remove) grouped.push({ id: 'sep-mobile-delete', separator: true }, remove);
  return grouped;
}
