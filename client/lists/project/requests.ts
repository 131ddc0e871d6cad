/**
 * Requests a project screen answers wherever they come from (the global keys, the palette, the
 * project menu): a new heading draft for one project, and the notes of one project opened for writing.
 */
import { shallowRef, type Ref } from 'vue';

const requested = shallowRef<string | null>(null);

export interface HeadingDraftRequest {
  /** The project whose screen shows a draft heading row, or none. */
  requested: Readonly<Ref<string | null>>;
  request(projectId: string): void;
  clear(): void;
}

export function useHeadingDraftRequest(): HeadingDraftRequest {
  return {
    requested,
    request(projectId) {
      requested.value = projectId;
    },
    clear() {
      requested.value = null;
    },
  };
}

const noteRequested = shallowRef<string | null>(null);

export interface ProjectNoteRequest {
  /** The project whose notes are shown even while empty, and take the focus when this changes to it. */
  requested: Readonly<Ref<string | null>>;
  request(projectId: string): void;
  clear(): void;
}

export function useProjectNoteRequest(): ProjectNoteRequest {
  return {
    requested: noteRequested,
    request(projectId) {
      noteRequested.value = projectId;
    },
    clear() {
      noteRequested.value = null;
    },
  };
}
