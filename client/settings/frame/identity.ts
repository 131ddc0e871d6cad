/**
 * Who the account row, the card and the profile show: initials from a name or an address, and the
 * title and subtitle of the account row for the session's state.
 */
import type { TextFunction } from '@i18n';
import type { SessionState } from '@sync';

/** The first letters of the first two pieces of a name or an address, in upper case. */
export function initialsOf(text: string): string {
  return text
    .split(/[\s@._-]+/u)
    .filter((piece) => piece !== '')
    .slice(0, 2)
    .map((piece) => [...piece][0]!.toUpperCase())
    .join('');
}

export interface AccountCardFacts {
  title: string;
  subtitle: string;
  initials: string;
  avatarUrl: string;
}

type AccountFields = Pick<SessionState, 'status' | 'displayName' | 'email' | 'avatarUrl'>;

export function accountCardFacts(state: AccountFields, t: TextFunction): AccountCardFacts {
  if (state.status !== 'authenticated') {
    return {
      title: t('settings.accountCardSignIn'),
      subtitle: t('settings.accountCardSignInDesc'),
      initials: '',
      avatarUrl: state.avatarUrl ?? '',
    };
  }
  const name = state.displayName || '';
  const email = state.email || '';
  return {
    title: name || email || t('settings.profile'),
    subtitle: email || t('settings.accountCardConnected'),
    initials: initialsOf(name || email),
    avatarUrl: state.avatarUrl ?? '',
  };
}
