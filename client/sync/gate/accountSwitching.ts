/**
 * Whether this page is moving onto another account's data: true from the start of an account
 * switch until it fails. A switch that succeeds ends in a reload, so whatever is typed into the
 * page meanwhile would be lost; the sign-in panel takes nothing until then.
 */
import { shallowRef, type Ref } from 'vue';

export const accountSwitching: Ref<boolean> = shallowRef(false);
