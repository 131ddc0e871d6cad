import { bench, describe } from 'vitest';
import { useI18n } from '@i18n';
import { createEntryBuilder } from './paletteSources';
import { paletteSourceData, paletteWorkspace, TYPED_QUERIES } from '../testing/paletteWorkspace';
import { rankCommands } from './rank';

const { t } = useI18n();
const noop = () => undefined;
const entries = createEntryBuilder({
  t,
  close: noop,
  navigate: noop,
  openPath: noop,
  openSettingsPage: noop,
  flashHeading: noop,
})(paletteSourceData(paletteWorkspace()));
// The first ranking folds every entry once, as the first keystroke after a source change does.
rankCommands('x', [], () => entries);

describe('one keystroke: query to the ranked 40 with excerpts (goal: median under 8 ms, p95 under 16 ms)', () => {
  for (const query of TYPED_QUERIES) {
    // A new list each time, so every keystroke scans all entries, as after a deletion or a paste.
    bench(`"${query}" scanning 10,000 items, 300 projects, 60 areas, 500 headings`, () => {
      const rows = rankCommands(query, [], () => entries.slice());
      if (rows.length === 0) throw new Error('nothing ranked');
    });
  }
  bench(
    `typing "${TYPED_QUERIES.at(-1)}" one character at a time (all ${TYPED_QUERIES.length} keystrokes)`,
    () => {
      rankCommands('', [], () => entries);
      for (const query of TYPED_QUERIES) {
        if (rankCommands(query, [], () => entries).length === 0) throw new Error('nothing ranked');
      }
    },
  );
});

describe('after a source change', () => {
  bench('building and folding every entry again (per change, never per keystroke)', () => {
    const fresh = createEntryBuilder({
      t,
      close: noop,
      navigate: noop,
      openPath: noop,
      openSettingsPage: noop,
      flashHeading: noop,
    })(paletteSourceData(paletteWorkspace()));
    rankCommands('p', [], () => fresh);
  });
});
