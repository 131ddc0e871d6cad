import { computed, useAttrs } from 'vue';

/**
 * Splits a kit field's fallthrough attributes: the owner's class and style go to the field's frame,
 * everything else (aria-label, autocomplete, listeners) to the control inside it.
 */
export function useFieldAttrs() {
  const attrs = useAttrs();
  return {
    frameAttrs: computed(() => ({ class: attrs.class, style: attrs.style })),
    controlAttrs: computed(() =>
      Object.fromEntries(Object.entries(attrs).filter(([name]) => name !== 'class' && name !== 'style')),
    ),
  };
}
