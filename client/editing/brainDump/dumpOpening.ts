/** What the brain dump shows when it opens: the draft's lines, then the opener's. */
import { newDumpLine } from '../capture/dumpLines';
import type { DumpLine } from '../capture/captureTypes';
import type { BrainDumpDraft } from './brainDumpDraft';
import type { CapturePlace, CaptureWhen } from '@shell';

/** The lines an opener hands over, with the place and when they should go to. */
export interface DumpSeed {
  lines: readonly string[];
  place?: CapturePlace;
  when?: CaptureWhen | null;
}

export interface DumpOpening {
  lines: DumpLine[];
  place: CapturePlace;
  when: CaptureWhen | null;
}

/**
 * The draft's lines followed by the seed's, ending in a blank line. The seed's place wins over the
 * draft's, which wins over the screen's; with a seed the when is the seed's alone, so a seed
 * without one drops the draft's.
 */
export function openingState(
  draft: BrainDumpDraft,
  seed: DumpSeed | null,
  routePlace: CapturePlace,
): DumpOpening {
  const lines = [...draft.lines, ...(seed?.lines ?? []).map((text) => newDumpLine(text))];
  if (lines.at(-1)?.text !== '') lines.push(newDumpLine());
  const hadDraft = draft.lines.length > 0;
  const place = seed?.place ?? (hadDraft && draft.place !== null ? draft.place : routePlace);
  const when = seed !== null ? (seed.when ?? null) : hadDraft ? draft.when : null;
  return { lines, place: { ...place }, when: when === null ? null : { ...when } };
}
