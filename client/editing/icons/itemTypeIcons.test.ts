import { describe, expect, it } from 'vitest';
import {
  PhBookOpen,
  PhCalendarBlank,
  PhCheckCircle,
  PhLightbulb,
  PhNote,
  PhQuestion,
  PhRadioButton,
  PhScales,
  PhSquare,
  PhTarget,
} from '@phosphor-icons/vue';
import { BUILTIN_ITEM_TYPES, isActionableType } from '@core';
import { iconForType } from './itemTypeIcons';

describe('iconForType', () => {
  it.each([
    ['square', PhSquare],
    ['check-circle', PhCheckCircle],
    ['lightbulb', PhLightbulb],
    ['note', PhNote],
    ['target', PhTarget],
    ['question', PhQuestion],
    ['scales', PhScales],
    ['calendar', PhCalendarBlank],
    ['book-open', PhBookOpen],
    ['rocket', PhRadioButton],
    ['', PhRadioButton],
    [null, PhRadioButton],
    [undefined, PhRadioButton],
    ['toString', PhRadioButton],
  ])('%s resolves to its icon', (name, icon) => {
    expect(iconForType(name)).toBe(icon);
  });

  it('gives every built-in type, the retired event included, an icon of its own', () => {
    for (const type of BUILTIN_ITEM_TYPES) expect(iconForType(type.icon)).not.toBe(PhRadioButton);
  });

  it('counts a type missing from the registry as actionable', () => {
    expect(isActionableType('unknown-type')).toBe(true);
  });
});
