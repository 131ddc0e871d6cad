/**
 * What the sign-in panel talks to: the session's code request and verification with their
 * outcome values, and the timers of the resend wait. A host (or a test) may provide its own.
 */
import { inject, type InjectionKey } from 'vue';
import { useSession, type Session } from '../session/session';
import { pageTimers, type PageTimers } from '../gate/timers';

export type SignInSession = Pick<
  Session,
  'requestCode' | 'verifyCode' | 'consentRequired' | 'verifyError' | 'minimumAge'
>;

export interface SignInDependencies {
  session: SignInSession;
  timers: PageTimers;
}

export const SIGN_IN_DEPENDENCIES: InjectionKey<Partial<SignInDependencies>> = Symbol('sign-in dependencies');

export function useSignInDependencies(): SignInDependencies {
  const provided = inject(SIGN_IN_DEPENDENCIES, {});
  return { session: provided.session ?? useSession(), timers: provided.timers ?? pageTimers };
}
