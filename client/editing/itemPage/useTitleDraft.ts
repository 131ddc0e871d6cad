/**
 * The title field's draft. Every non-blank input is written at once. While the field has focus the
 * draft is the user's alone: store changes (the page's own earlier writes, a sync) never replace it,
 * so no keystroke is lost to an older stored title. Once the field loses focus and no title write is
 * running, the draft takes the stored title again.
 */
import { ref, watch, type Ref } from 'vue';

export interface TitleDraft {
  draft: Ref<string>;
  /** The draft changed: write it when it is not blank and differs from the stored title. */
  commit(): void;
  focus(): void;
  blur(): void;
}

export function useTitleDraft(
  storedTitle: () => string | undefined,
  write: (title: string) => Promise<unknown>,
  afterReset: () => void = () => {},
): TitleDraft {
  const draft = ref(storedTitle() ?? '');
  let focused = false;
  let writing = 0;

  function takeStored(): void {
    if (focused || writing > 0) return;
    draft.value = storedTitle() ?? '';
    afterReset();
  }

  watch(storedTitle, takeStored);

  function commit(): void {
    const title = draft.value.trim();
    if (title === '' || title === storedTitle()) return;
    writing += 1;
    // A failing write is left to the page's handler of unhandled errors.
    void write(title).finally(() => {
      writing -= 1;
      takeStored();
    });
  }

  return {
    draft,
    commit,
    focus: () => {
      focused = true;
    },
    blur: () => {
      focused = false;
      takeStored();
    },
  };
}
