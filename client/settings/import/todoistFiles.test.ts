import { describe, expect, it } from 'vitest';
import { strToU8, zipSync } from 'fflate';
import { readTodoistFiles, type PickedFile } from './todoistFiles';
import { TODOIST_LIMITS, TodoistLimitError, type TodoistLimits } from './todoistModel';

const NOW = new Date(2026, 2, 11, 14, 30);
const HEADER = 'TYPE,CONTENT,DESCRIPTION,PRIORITY,INDENT,AUTHOR,RESPONSIBLE,DATE,DATE_LANG,TIMEZONE';
const csv = (...rows: string[]) => [HEADER, ...rows].join('\n');

const file = (name: string, text: string): PickedFile => ({ name, bytes: strToU8(text) });
const zip = (name: string, entries: Record<string, string | Uint8Array>, level: 0 | 6 = 6): PickedFile => ({
  name,
  bytes: zipSync(
    Object.fromEntries(
      Object.entries(entries).map(([entry, data]) => [
        entry,
        typeof data === 'string' ? strToU8(data) : data,
      ]),
    ),
    { level },
  ),
});
const limits = (changed: Partial<TodoistLimits>): TodoistLimits => ({ ...TODOIST_LIMITS, ...changed });

describe('readTodoistFiles', () => {
  it('reads a Todoist backup: CSV entries only, in name order, the Inbox first, names never paths', () => {
    const backup = zip('Todoist backup.ZIP', {
      'Work [2].csv': csv('section,Q1,,,,,,,,', 'task,Report,,1,1,,,,,'),
      'notes.txt': 'not a project',
      'Inbox [1].CSV': csv('task,Buy bread,,4,1,,,,,'),
      '../../../etc/Garden [7].csv': csv('task,Water the roses @outside,,4,1,,,every day,en,'),
      'Empty [9].csv': HEADER,
      'images/logo.png': new Uint8Array([137, 80, 78, 71]),
    });
    const groups = readTodoistFiles([backup], NOW);
    expect(groups.map((group) => [group.name, group.inbox])).toEqual([
      ['Inbox', true],
      ['Garden', false],
      ['Work', false],
    ]);
    expect(groups[1]?.tasks[0]).toMatchObject({ title: 'Water the roses', tags: ['outside'] });
    expect(groups[2]?.sections[0]?.tasks[0]?.title).toBe('Report');
  });

  it('reads plain CSV files beside ZIP files and ignores other files', () => {
    const groups = readTodoistFiles(
      [
        file('Дом.csv', '\uFEFF' + csv('task,Полить цветы,,4,1,,,каждую неделю,ru,')),
        file('photo.jpg', 'jpeg bytes'),
        zip('more.zip', { 'Входящие.csv': csv('task,Позвонить,,4,1,,,,,') }, 0),
      ],
      NOW,
    );
    expect(groups.map((group) => group.name)).toEqual(['Входящие', 'Дом']);
    expect(groups[1]?.tasks[0]?.recurrence).toEqual({ freq: 'weekly' });
  });

  it('answers no groups for files without tasks or sections', () => {
    expect(
      readTodoistFiles([file('a.csv', HEADER), file('b.csv', ''), zip('c.zip', { 'x.txt': 'x' })], NOW),
    ).toEqual([]);
  });

  it.each([
    [
      'bytes that are no ZIP file',
      { name: 'broken.zip', bytes: strToU8('PK this is not an archive at all') },
    ],
    [
      'a ZIP file cut short',
      { name: 'cut.zip', bytes: zip('x.zip', { 'a.csv': csv('task,a,,,,,,,,') }).bytes.slice(0, 40) },
    ],
    [
      'a CSV file that is not UTF-8',
      { name: 'latin.csv', bytes: new Uint8Array([0x54, 0x59, 0x50, 0x45, 0x0a, 0xe9, 0xff]) },
    ],
    ['a CSV entry that is not UTF-8', zip('bad.zip', { 'p.csv': new Uint8Array([0xc3, 0x28]) })],
  ])('fails as a whole on %s', (_case, picked) => {
    expect(() => readTodoistFiles([file('good.csv', csv('task,a,,,,,,,,')), picked], NOW)).toThrow();
  });

  it('refuses an entry whose declared size its data do not fill', () => {
    const archive = zip('lying.zip', { 'p.csv': csv('task,a,,,,,,,,') });
    const bytes = archive.bytes.slice();
    const view = new DataView(bytes.buffer);
    // The central directory record's uncompressed size, made larger than the data.
    const central = bytes.findIndex((_, i) => view.getUint32(i, true) === 0x02014b50);
    view.setUint32(central + 24, view.getUint32(central + 24, true) + 100, true);
    expect(() => readTodoistFiles([{ name: 'lying.zip', bytes }], NOW)).toThrow(/damaged/);
  });

  describe('caps, checked before anything is inflated', () => {
    const zeros = new Uint8Array(1024 * 1024);
    const tasks = (count: number) => csv(...Array.from({ length: count }, (_, i) => `task,t${i},,,,,,,,`));

    it.each<[string, () => PickedFile[], Partial<TodoistLimits>, keyof TodoistLimits]>([
      ['a picked file too large', () => [file('big.csv', tasks(50))], { fileBytes: 100 }, 'fileBytes'],
      // A kilobyte that would inflate to 1 MiB: refused by the declared size alone.
      [
        'an entry too large',
        () => [zip('bomb.zip', { 'bomb.csv': zeros })],
        { entryBytes: 512 * 1024 },
        'entryBytes',
      ],
      [
        'entries too large together, over several ZIP files',
        () => [zip('a.zip', { 'a.csv': zeros }), zip('b.zip', { 'b.csv': zeros })],
        { totalBytes: 1536 * 1024 },
        'totalBytes',
      ],
      [
        'too many CSV entries',
        () => [
          zip('many.zip', Object.fromEntries(Array.from({ length: 4 }, (_, i) => [`p${i}.csv`, tasks(1)]))),
        ],
        { csvEntries: 3 },
        'csvEntries',
      ],
      ['too many tasks', () => [file('a.csv', tasks(3)), file('b.csv', tasks(3))], { tasks: 5 }, 'tasks'],
    ])('stops on %s', (_case, picked, changed, cap) => {
      expect(() => readTodoistFiles(picked(), NOW, limits(changed))).toThrow(new TodoistLimitError(cap));
    });

    it('takes a pick right at the caps', () => {
      const picked = [zip('a.zip', { 'a.csv': tasks(2), 'b.csv': tasks(3), 'c.txt': zeros })];
      const groups = readTodoistFiles(picked, NOW, limits({ csvEntries: 2, tasks: 5 }));
      expect(groups).toHaveLength(2);
    });
  });
});
