import { describe, expect, it } from 'vitest';
import { captureTypeOf, classifyLine, detectItemType, splitCaptureLines, stripTypePrefix } from './classify';

describe('detectItemType', () => {
  const cases: [string, string, number][] = [
    ['', 'task', 0.5],
    ['   ', 'task', 0.5],
    ['купить хлеб', 'task', 0.6],
    ['read https://example.org/a', 'read', 0.95],
    ['почему http://x.ru не работает?', 'read', 0.95],
    ['Почему падает сборка', 'question', 0.8],
    ['сборка падает?', 'question', 0.8],
    ['сборка падает ?  ', 'question', 0.8],
    ['Как настроить почту', 'question', 0.8],
    ['какой тариф взять', 'question', 0.8],
    ['Стоит ли переезжать', 'question', 0.8],
    ['что если перенести релиз', 'question', 0.8],
    ['Идея: новый логотип', 'idea', 0.8],
    ['идея новый логотип', 'idea', 0.8],
    ['idea: x', 'idea', 0.8],
    ['Idea x', 'idea', 0.8],
    ['новая идея для блога', 'idea', 0.8],
    ['ideas x', 'task', 0.6],
    ['Заметка: пароль от вайфая', 'note', 0.85],
    ['note\tcall back', 'note', 0.85],
    ['зам. по отчёту', 'note', 0.85],
    ['зам по отчёту', 'task', 0.6],
    ['Цель: пробежать марафон', 'goal', 0.85],
    ['goal 10k steps', 'goal', 0.85],
    ['прочитать — Война и мир', 'read', 0.75],
    ['Читать: Дюна', 'read', 0.75],
    ['read later', 'read', 0.75],
    ['купить книга', 'read', 0.75],
    ['статья про вёрстку', 'read', 0.75],
    ['reading list', 'task', 0.6],
    ['Решить: какой ноутбук', 'decision', 0.8],
    ['Решить, переезжать или нет', 'task', 0.6],
    ['решение по бюджету', 'decision', 0.8],
    ['decide on the venue', 'decision', 0.8],
    ['decision: vendor', 'decision', 0.8],
  ];
  it.each(cases)('%j is %s (%d)', (text, type, confidence) => {
    expect(detectItemType(text)).toEqual({ type, confidence });
    expect(captureTypeOf(text)).toBe(type);
  });
});

describe('stripTypePrefix', () => {
  const cases: [string, string][] = [
    ['Идея: новый логотип', 'Новый логотип'],
    ['идея: новый логотип', 'новый логотип'],
    ['идея новый логотип', 'идея новый логотип'],
    ['прочитать — Война и мир', 'Война и мир'],
    ['Note- call back', 'Call back'],
    ['ЗАМ.: пароль', 'Пароль'],
    ['decision:', ''],
    ['Решение —  выбрать вариант б', 'Выбрать вариант б'],
    ['  Идея: x', 'Идея: x'],
    ['notes: x', 'notes: x'],
    ['  купить хлеб  ', 'купить хлеб'],
  ];
  it.each(cases)('%j gives %j', (line, title) => {
    expect(stripTypePrefix(line)).toBe(title);
  });
});

describe('classifyLine', () => {
  it.each([
    ['Идея: новый логотип', { title: 'Новый логотип', type: 'idea', confidence: 0.8 }],
    ['Идея новый проект', { title: 'Идея новый проект', type: 'idea', confidence: 0.8 }],
    [
      'Купить билеты сегодня',
      { title: 'Купить билеты сегодня', type: 'task', confidence: 0.6, scheduleToday: true },
    ],
    ['срочно позвонить', { title: 'срочно позвонить', type: 'task', confidence: 0.6, scheduleToday: true }],
    ['Call John TODAY', { title: 'Call John TODAY', type: 'task', confidence: 0.6, scheduleToday: true }],
    ['сейчас же', { title: 'сейчас же', type: 'task', confidence: 0.6, scheduleToday: true }],
    ['idea:', { title: 'idea:', type: 'idea', confidence: 0.8 }],
    ['', { title: '', type: 'task', confidence: 0.5 }],
  ])('%j', (text, expected) => {
    expect(classifyLine(text)).toEqual(expected);
  });
});

describe('splitCaptureLines', () => {
  it.each([
    ['Купить хлеб. Позвонить маме', ['Купить хлеб.', 'Позвонить маме']],
    ['купить хлеб. позвонить маме', ['купить хлеб. позвонить маме']],
    ['Done! Next? Yes.  Then', ['Done!', 'Next?', 'Yes.', 'Then']],
    ['Ёлка. Ёж', ['Ёлка. Ёж']],
    ['v1.2 Alpha', ['v1.2 Alpha']],
    ['first\n\n  second  \r\nthird\rfourth', ['first', 'second', 'third', 'fourth']],
    ['  \n \n', []],
  ])('%j', (text, lines) => {
    expect(splitCaptureLines(text)).toEqual(lines);
  });
});
