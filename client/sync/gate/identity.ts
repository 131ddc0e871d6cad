/**
 * Who "me" is on this page: the signed-in user, or a local user id made once per profile, and how
 * the screens name the authors of comments.
 */
import { deviceStorage, randomUuid } from '@core';
import { useI18n, type TextFunction } from '@i18n';
import { computed, type ComputedRef } from 'vue';
import { useSession } from '../session/session';
import type { SessionState } from '../session/sessionState';

export const LOCAL_USER_ID_KEY = 'cvn.localUserId';
/** The id of a page that has no local storage to keep one in. */
export const STORAGELESS_USER_ID = 'local';
/** Characters of another person's id shown as their name. */
const SHORT_ID_LENGTH = 8;

export interface Identity {
  meId: ComputedRef<string>;
  isMe(id: string | null | undefined): boolean;
  nameFor(id: string | null | undefined): string;
}

/** A version 4 UUID, or null where the platform has no source for one. */
function platformUuid(): string | null {
  const source = globalThis.crypto as Partial<Crypto> | undefined;
  if (typeof source?.randomUUID !== 'function' && typeof source?.getRandomValues !== 'function') return null;
  return randomUuid();
}

function base36Id(): string {
  return 'local-' + Math.random().toString(36).slice(2, 12) + Math.random().toString(36).slice(2, 12);
}

/** The stored local user id, made and stored on first use; "local" without storage. */
export function localUserIdOf(storage: Storage | null, uuid: () => string | null = platformUuid): string {
  if (storage === null) return STORAGELESS_USER_ID;
  let stored: string | null;
  try {
    stored = storage.getItem(LOCAL_USER_ID_KEY);
  } catch {
    return STORAGELESS_USER_ID;
  }
  if (stored !== null && stored !== '') return stored;
  const made = uuid() ?? base36Id();
  try {
    storage.setItem(LOCAL_USER_ID_KEY, made);
  } catch {
    // A profile that refuses writes keeps this id for the page only.
  }
  return made;
}

/** The page's local user id, fixed when this module loads. */
export const localUserId: string = localUserIdOf(deviceStorage());

export function createIdentity(state: SessionState, localId: string, t: TextFunction): Identity {
  const meId = computed(() => state.userId ?? localId);
  const isMe = (id: string | null | undefined) => id !== null && id !== undefined && id === meId.value;
  function nameFor(id: string | null | undefined): string {
    if (id === null || id === undefined) return t('comments.deletedAuthor');
    if (id === meId.value)
      return state.displayName !== null && state.displayName !== '' ? state.displayName : t('comments.you');
    return id.slice(0, SHORT_ID_LENGTH);
  }
  return { meId, isMe, nameFor };
}

let pageIdentity: Identity | null = null;

/** The page's identity over its session. */
export function useIdentity(): Identity {
  pageIdentity ??= createIdentity(useSession().state, localUserId, useI18n().t);
  return pageIdentity;
}
