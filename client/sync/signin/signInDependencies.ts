/**
 * What the sign-in panel talks to: the session's code request and verification with their
 * outcome values, the timers of the resend wait and whether the page is moving onto another
 * account's data. A host (or a test) may provide its own.
 */
import { inject, type InjectionKey, type Ref } from 'vue';
import { accountSwitching } from '../gate/accountSwitching';
import { useSession, type Session } from '../session/session';
import { pageTimers, type PageTimers } from '../gate/timers';

export type SignInSession = Pick<
  Session,
  'requestCode' | 'verifyCode' | 'consentRequired' | 'verifyError' | 'minimumAge'
>;

export interface SignInDependencies {
  session: SignInSession;
  timers: PageTimers;
  /** True while an account switch runs: the reload that ends it would drop what is typed. */
  switching: Readonly<Ref<boolean>>;
}

export const SIGN_IN_DEPENDENCIES: InjectionKey<Partial<SignInDependencies>> = Symbol('sign-in dependencies');

export function useSignInDependencies(): SignInDependencies {
  const provided = inject(SIGN_IN_DEPENDENCIES, {});
  return {
    session: provided.session ?? useSession(),
    timers: provided.timers ?? pageTimers,
    switching: provided.switching ?? accountSwitching,
  };
}
