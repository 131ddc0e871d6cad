import { computePosition, flip, offset, type VirtualElement } from '@floating-ui/dom';
import type { SuggestionKeyDownProps, SuggestionOptions, SuggestionProps } from '@tiptap/suggestion';
import type { MentionNodeAttrs } from '@tiptap/extension-mention';
import type { MentionCandidate, MentionItems } from './editorTypes';

/** At most this many candidates are offered for one query. */
export const MENTION_LIMIT = 8;

/** The highlighted row after a key, cycling through `count` rows. */
export function cycleIndex(index: number, count: number, step: 1 | -1): number {
  if (count <= 0) return 0;
  return (((index + step) % count) + count) % count;
}

type Props = SuggestionProps<MentionCandidate, MentionNodeAttrs>;

/**
 * The "@" popup: a list added to the page for one query, placed under the "@" text (above it when
 * the window's bottom is too near), with cyclic arrow keys and Enter to insert. Escape is the
 * suggestion's own: it ends the popup and leaves the rest of the query to the text.
 */
class MentionPopup {
  private readonly root: HTMLDivElement;
  private props: Props;
  private index = 0;

  constructor(props: Props) {
    this.props = props;
    this.root = document.createElement('div');
    this.root.className = 'cvn-mention-popup cvn-menu';
    this.root.setAttribute('role', 'listbox');
    this.root.style.position = 'fixed';
    this.root.style.left = '0';
    this.root.style.top = '0';
    document.body.append(this.root);
    this.draw();
  }

  update(props: Props): void {
    this.props = props;
    this.index = Math.min(this.index, Math.max(0, props.items.length - 1));
    this.draw();
  }

  keyDown({ event }: SuggestionKeyDownProps): boolean {
    const count = this.props.items.length;
    if (count === 0) return false;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      this.index = cycleIndex(this.index, count, event.key === 'ArrowDown' ? 1 : -1);
      this.draw();
      return true;
    }
    if (event.key === 'Enter') {
      this.choose(this.index);
      return true;
    }
    return false;
  }

  destroy(): void {
    this.root.remove();
  }

  private choose(index: number): void {
    const candidate = this.props.items[index];
    if (candidate) this.props.command({ id: candidate.id, label: candidate.label });
  }

  private draw(): void {
    const { items } = this.props;
    const hidden = items.length === 0;
    this.root.hidden = hidden;
    this.root.replaceChildren(
      ...items.map((candidate, i) => {
        const row = document.createElement('div');
        row.className = 'cvn-mention-row';
        row.setAttribute('role', 'option');
        row.setAttribute('aria-selected', String(i === this.index));
        row.dataset.active = String(i === this.index);
        const label = document.createElement('span');
        label.className = 'cvn-mention-label';
        label.textContent = candidate.label;
        row.append(label);
        if (candidate.sublabel) {
          const sub = document.createElement('span');
          sub.className = 'cvn-mention-sublabel';
          sub.textContent = candidate.sublabel;
          row.append(sub);
        }
        row.addEventListener('mousedown', (event) => {
          event.preventDefault();
          this.choose(i);
        });
        row.addEventListener('mouseenter', () => {
          this.index = i;
          this.draw();
        });
        return row;
      }),
    );
    if (!hidden) void this.place();
  }

  private async place(): Promise<void> {
    const rect = this.props.clientRect?.();
    if (!rect) return;
    const anchor: VirtualElement = { getBoundingClientRect: () => rect };
    const { x, y } = await computePosition(anchor, this.root, {
      strategy: 'fixed',
      placement: 'bottom-start',
      middleware: [offset(4), flip({ padding: 8 })],
    });
    this.root.style.transform = `translate(${Math.round(x)}px, ${Math.round(y)}px)`;
  }
}

/** The suggestion settings of mentions over the owner's candidate source. */
export function mentionSuggestion(
  mentionItems: MentionItems,
): Omit<SuggestionOptions<MentionCandidate, MentionNodeAttrs>, 'editor'> {
  return {
    char: '@',
    items: ({ query }) => mentionItems(query).slice(0, MENTION_LIMIT),
    render: () => {
      let popup: MentionPopup | null = null;
      return {
        onStart: (props) => {
          popup = new MentionPopup(props);
        },
        onUpdate: (props) => popup?.update(props),
        onKeyDown: (props) => popup?.keyDown(props) ?? false,
        onExit: () => {
          popup?.destroy();
          popup = null;
        },
      };
    },
  };
}
