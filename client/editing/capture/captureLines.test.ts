import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { parseCaptureText } from './captureParse';

interface CaptureLine {
  text: string;
  title: string;
  tags: string[];
  day: string | null;
  evening: boolean;
  someday: boolean;
  time: string | null;
}

/** The lines the service reads too (for tasks an assistant adds), so both sides read alike. */
const lines = JSON.parse(
  readFileSync(new URL('../../../testdata/capture-lines.json', import.meta.url), 'utf8'),
) as { today: string; time: string; cases: CaptureLine[] };

const clock = (time: { hours: number; minutes: number } | null): string | null =>
  time === null ? null : `${String(time.hours).padStart(2, '0')}:${String(time.minutes).padStart(2, '0')}`;

describe('shared capture lines', () => {
  const now = new Date(`${lines.today}T${lines.time}:00`);
  it.each(lines.cases.map((line) => [line.text, line] as const))('%s', (_text, line) => {
    const reading = parseCaptureText(line.text, now);
    expect({
      title: reading.title,
      tags: reading.tags,
      day: reading.day,
      evening: reading.evening,
      someday: reading.someday,
      time: clock(reading.time),
    }).toEqual({
      title: line.title,
      tags: line.tags,
      day: line.day,
      evening: line.evening,
      someday: line.someday,
      time: line.time,
    });
  });
});
