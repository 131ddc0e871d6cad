import { describe, expect, it } from 'vitest';
import { parseTodoistCsv, projectNameFromFile } from './todoistCsv';
import type { TodoistTask } from './todoistModel';

const NOW = new Date(2026, 2, 11, 14, 30);
const HEADER = 'TYPE,CONTENT,DESCRIPTION,PRIORITY,INDENT,AUTHOR,RESPONSIBLE,DATE,DATE_LANG,TIMEZONE';

/** A CSV text from rows of the header's columns, in Todoist's Windows line ends. */
function csv(...rows: string[]): string {
  return [HEADER, ...rows].join('\r\n');
}

/** The titles of a task tree, children in brackets. */
function shape(tasks: readonly TodoistTask[]): unknown[] {
  return tasks.map((task) => (task.children.length > 0 ? [task.title, shape(task.children)] : task.title));
}

describe('projectNameFromFile', () => {
  it.each([
    ['Work [123456].csv', 'Work'],
    ['Дом.CSV', 'Дом'],
    ['backup/Projects/Garden  [42] .csv', 'Garden'],
    ['C:\\Users\\me\\Reading list.csv', 'Reading list'],
    ['../../etc/passwd.csv', 'passwd'],
    ['[17].csv', 'Todoist'],
    ['Q3 [draft].csv', 'Q3 [draft]'],
  ])('names %s "%s"', (file, name) => {
    expect(projectNameFromFile(file)).toBe(name);
  });

  it.each(['Inbox.csv', 'inbox [2203].csv', 'INBOX.csv', 'Входящие.csv', 'ВХОДЯЩИЕ [1].csv'])(
    '%s is the Inbox',
    (file) => {
      expect(parseTodoistCsv(file, csv('task,x,,4,1,,,,,'), NOW).inbox).toBe(true);
    },
  );

  it('a project called otherwise is no Inbox', () => {
    expect(parseTodoistCsv('Inbox ideas.csv', csv('task,x,,4,1,,,,,'), NOW).inbox).toBe(false);
  });
});

describe('parseTodoistCsv', () => {
  it('nests by INDENT: 1, 2, 3, 2 and a 3 straight after a 1', () => {
    const group = parseTodoistCsv(
      'Work.csv',
      csv(
        'task,a,,4,1,,,,,',
        'task,b,,4,2,,,,,',
        'task,c,,4,3,,,,,',
        'task,d,,4,2,,,,,',
        'task,e,,4,1,,,,,',
        'task,f,,4,3,,,,,',
      ),
      NOW,
    );
    expect(shape(group.tasks)).toEqual([['a', [['b', ['c']], 'd']], 'e', 'f']);
  });

  it.each([
    ['0', 1],
    ['', 1],
    ['x', 1],
    ['-2', 1],
  ])('reads INDENT "%s" as the top level', (indent) => {
    const group = parseTodoistCsv('P.csv', csv('task,a,,4,1,,,,,', `task,b,,4,${indent},,,,,`), NOW);
    expect(shape(group.tasks)).toEqual(['a', 'b']);
  });

  it('hangs tasks deeper than the allowed depth under the deepest allowed ancestor', () => {
    const rows = Array.from({ length: 6 }, (_, i) => `task,t${i + 1},,4,${i + 1},,,,,`);
    const group = parseTodoistCsv('P.csv', csv(...rows, 'task,deep,,4,40,,,,,'), NOW, 3);
    expect(shape(group.tasks)).toEqual([['t1', [['t2', ['t3', 't4', 't5', 't6', 'deep']]]]]);
  });

  it('reads sections, notes, labels, priorities and dates of a Russian and English project', () => {
    const text = csv(
      'task,Купить молоко @дом @срочно,Обезжиренное,1,1,,,завтра в 9,ru,',
      'note,  Лучше два литра  ,,,,,,,,',
      'note,   ,,,,,,,,',
      'section,Неделя,,,,,,,,',
      'note,dropped before the first task of a section,,,,,,,,',
      'task,Call mom@home @family_1 @big-one,,2,1,,,every sunday at 18:00,en,Europe/Berlin',
      'task,  Plan   the\ttrip  ,"Line one\nline two",3,2,,,someday soon,en,',
      'meta,view_style=list,,,,,,,,',
      'section,,,,,,,,,',
      'task,@only @labels,,9,1,,,,,',
    );
    const group = parseTodoistCsv('Семья [99].csv', text, NOW);
    expect(group).toMatchObject({ name: 'Семья', inbox: false });
    expect(group.tasks).toEqual([
      {
        title: 'Купить молоко',
        notes: ['Обезжиренное', 'Лучше два литра'],
        tags: ['дом', 'срочно'],
        children: [],
        priority: 'urgent',
        scheduledFor: '2026-03-12',
        remindAt: new Date(2026, 2, 12, 9, 0).toISOString(),
      },
    ]);
    expect(group.sections.map((section) => section.name)).toEqual(['Неделя', '—']);
    expect(group.sections[0]?.tasks).toEqual([
      {
        title: 'Call mom@home',
        notes: [],
        tags: ['family_1', 'big-one'],
        children: [
          {
            title: 'Plan the trip',
            notes: ['Line one\nline two', 'Todoist: someday soon'],
            tags: [],
            children: [],
            priority: 'normal',
          },
        ],
        priority: 'high',
        scheduledFor: '2026-03-11',
        recurrence: { freq: 'weekly', weekdays: [7], timeZone: 'Europe/Berlin' },
      },
    ]);
    expect(group.sections[1]?.tasks).toEqual([
      { title: '—', notes: [], tags: ['only', 'labels'], children: [] },
    ]);
  });

  it('reads the columns by their trimmed names in any case and order, missing cells empty', () => {
    const text = ' content ,Type,priority\n"Quoted, with ""quotes""",TASK,1\nshort row';
    const group = parseTodoistCsv('P.csv', text, NOW);
    expect(group.tasks.map((task) => [task.title, task.priority])).toEqual([
      ['Quoted, with "quotes"', 'urgent'],
    ]);
  });

  it('reads an empty file, a header alone and garbage as a group with nothing in it', () => {
    for (const text of ['', HEADER, '\u0000\u0001garbage,,,\n"unclosed']) {
      expect(parseTodoistCsv('P.csv', text, NOW)).toEqual({
        name: 'P',
        inbox: false,
        tasks: [],
        sections: [],
      });
    }
  });
});
