import { createMemoryStorage } from '@core/testing';
import { useI18n } from '@i18n';
import { describe, expect, it } from 'vitest';
import { reactive } from 'vue';
import { startState } from '../session/sessionState';
import { createIdentity, LOCAL_USER_ID_KEY, localUserIdOf } from './identity';

const UUID_FORM = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('the local user id', () => {
  it('is "local" without storage or when storage refuses reads', () => {
    expect(localUserIdOf(null)).toBe('local');
    expect(localUserIdOf(createMemoryStorage({ refuseReads: true }))).toBe('local');
  });

  it('is made once as a UUID and then read back', () => {
    const storage = createMemoryStorage();
    const made = localUserIdOf(storage);
    expect(made).toMatch(UUID_FORM);
    expect(storage.getItem(LOCAL_USER_ID_KEY)).toBe(made);
    expect(localUserIdOf(storage)).toBe(made);
  });

  it('falls back to base-36 digits without a UUID source and survives a refused write', () => {
    const made = localUserIdOf(createMemoryStorage({ refuseWrites: true }), () => null);
    expect(made).toMatch(/^local-[0-9a-z]+$/);
  });
});

describe('useIdentity', () => {
  const { t } = useI18n();
  const setup = () => {
    const state = reactive(startState());
    return { state, identity: createIdentity(state, 'local-id', t) };
  };

  it('takes the local id until a user signs in, then the user id', () => {
    const { state, identity } = setup();
    expect(identity.meId.value).toBe('local-id');
    expect(identity.isMe('local-id')).toBe(true);
    state.userId = 'user-12345678-abc';
    expect(identity.meId.value).toBe('user-12345678-abc');
    expect(identity.isMe('local-id')).toBe(false);
    expect(identity.isMe(null)).toBe(false);
  });

  it.each([
    ['a deleted author', null, 'Ada', () => t('comments.deletedAuthor')],
    ['me with a display name', 'me-1', 'Ada', () => 'Ada'],
    ['me without a display name', 'me-1', null, () => t('comments.you')],
    ['me with an empty display name', 'me-1', '', () => t('comments.you')],
    ['another person', '0123456789abcdef', 'Ada', () => '01234567'],
  ])('names %s', (_case, id, displayName, expected) => {
    const { state, identity } = setup();
    state.userId = 'me-1';
    state.displayName = displayName;
    expect(identity.nameFor(id)).toBe(expected());
  });
});
