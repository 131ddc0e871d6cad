import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { isDateKey } from '../kernel/dateKeys';
import { parseQuickDate, parseSomeday, quickDateToIso, type QuickDateResult } from './quickDate';

/** A local instant in the test zone (Europe/Berlin). */
function local(year: number, month: number, day: number, hours = 14, minutes = 30): Date {
  return new Date(year, month - 1, day, hours, minutes);
}

/** Wednesday, 11 March 2026, 14:30. */
const WEDNESDAY = local(2026, 3, 11);

type Expected = Partial<Omit<QuickDateResult, 'time'>> & { time?: string };

function summary(result: QuickDateResult | null): Expected | null {
  if (!result) return null;
  const { time, ...rest } = result;
  const shown: Expected = { ...rest };
  if (time) shown.time = `${String(time.hours).padStart(2, '0')}:${String(time.minutes).padStart(2, '0')}`;
  return shown;
}

function expectParse(text: string, now: Date, expected: Expected | null): void {
  const result = summary(parseQuickDate(text, now));
  if (expected === null) expect(result).toBeNull();
  else expect(result).toMatchObject(expected);
}

describe('day rules, in Russian and in English (Wednesday 11 March 2026)', () => {
  const cases: [string, string, Expected?][] = [
    ['Отчёт послезавтра', '2026-03-13'],
    ['Report day after tomorrow', '2026-03-13'],
    ['Отчёт завтра', '2026-03-12'],
    ['Report tomorrow', '2026-03-12'],
    ['Отчёт сегодня вечером', '2026-03-11', { evening: true, title: 'Отчёт' }],
    ['Report this evening', '2026-03-11', { evening: true, title: 'Report' }],
    ['Report tonight', '2026-03-11', { evening: true }],
    ['Отчёт сегодня', '2026-03-11'],
    ['Report today', '2026-03-11'],
    ['Отчёт через 3 дня', '2026-03-14'],
    ['Отчёт через 2 недели', '2026-03-25'],
    ['Отчёт через 2 месяца', '2026-05-11'],
    ['Отчёт через 5 дней', '2026-03-16'],
    ['Report in 3 days', '2026-03-14'],
    ['Report in 2 weeks', '2026-03-25'],
    ['Report in 1 month', '2026-04-11'],
    ['Отчёт через день', '2026-03-12'],
    ['Отчёт через неделю', '2026-03-18'],
    ['Отчёт через месяц', '2026-04-11'],
    ['Report in a week', '2026-03-18'],
    ['Report in a month', '2026-04-11'],
    ['Отчёт на следующей неделе', '2026-03-16'],
    ['Report next week', '2026-03-16'],
    ['Отчёт в конце месяца', '2026-03-31'],
    ['Report end of the month', '2026-03-31'],
    ['Report end of month', '2026-03-31'],
    ['Отчёт в следующем месяце', '2026-04-01'],
    ['Report next month', '2026-04-01'],
    ['Отчёт на выходных', '2026-03-14'],
    ['Отчёт в эти выходные', '2026-03-14'],
    ['Report this weekend', '2026-03-14'],
    ['Report on the weekend', '2026-03-14'],
    ['Отчёт в следующую пятницу', '2026-03-20', { title: 'Отчёт', phrases: ['в следующую пятницу'] }],
    ['Report next friday', '2026-03-20'],
    ['Отчёт в пятницу', '2026-03-13', { title: 'Отчёт', phrases: ['в пятницу'] }],
    ['Report on friday', '2026-03-13', { title: 'Report' }],
    ['Отчёт 12 марта', '2026-03-12'],
    ['Отчёт 5 марта', '2027-03-05'],
    ['Report march 12', '2026-03-12'],
    ['Pay rent jan 5', '2027-01-05'],
    ['Pay rent 5 янв. 2027', '2027-01-05', { title: 'Pay rent' }],
    ['Meet may 5', '2026-05-05'],
    ['Meet 5 may', '2026-05-05'],
    ['Meet may 5, 2027', '2027-05-05', { title: 'Meet' }],
    ['Отчёт 11.03', '2026-03-11'],
    ['Отчёт 10.03', '2027-03-10'],
    ['Отчёт 15.03.2027', '2027-03-15'],
  ];
  it.each(cases)('%s gives %s', (text, day, extra) => {
    expectParse(text, WEDNESDAY, { day, ...extra });
  });

  it('takes the first rule that names a day, whatever its position', () => {
    expectParse('позвонить в пятницу или завтра', WEDNESDAY, {
      day: '2026-03-12',
      title: 'позвонить в пятницу или',
      phrases: ['завтра'],
    });
  });

  it('matches only whole words, ignoring letter case', () => {
    expectParse('ЗАВТРА купить', WEDNESDAY, { day: '2026-03-12', title: 'Купить' });
    expect(parseQuickDate('назавтра', WEDNESDAY)).toBeNull();
    expect(parseQuickDate('tomorrows plan', WEDNESDAY)).toBeNull();
    expect(parseQuickDate('report 05.3', WEDNESDAY)).toBeNull();
  });
});

describe('weekdays, weeks and weekends relative to the day they are typed on', () => {
  const monday = local(2026, 3, 16);
  const friday = local(2026, 3, 13);
  const saturday = local(2026, 3, 14);
  const sunday = local(2026, 3, 15);
  const cases: [string, Date, string][] = [
    ['Report next friday', monday, '2026-03-27'],
    ['Report friday', friday, '2026-03-13'],
    ['Отчёт в пятницу', friday, '2026-03-13'],
    ['Report next friday', friday, '2026-03-27'],
    ['Отчёт в следующую пятницу', saturday, '2026-03-27'],
    ['Отчёт на следующей неделе', monday, '2026-03-23'],
    ['Отчёт на следующей неделе', sunday, '2026-03-16'],
    ['Отчёт на выходных', saturday, '2026-03-14'],
    ['Отчёт на выходных', sunday, '2026-03-21'],
    ['Отчёт в конце месяца', local(2026, 2, 10), '2026-02-28'],
  ];
  it.each(cases)('%s on %s gives %s', (text, now, day) => {
    expectParse(text, now, { day });
  });
});

describe('the same line at any hour', () => {
  it.each([0, 8, 14, 23])('«Купить молоко завтра в 9» at %d:00 is tomorrow at 9:00', (hours) => {
    expectParse('Купить молоко завтра в 9', local(2026, 3, 11, hours, 0), {
      day: '2026-03-12',
      time: '09:00',
      title: 'Купить молоко',
      phrases: ['завтра', 'в 9'],
    });
  });

  it.each([
    [local(2026, 1, 31), '2026-03-03'],
    [local(2028, 1, 31), '2028-03-02'],
  ])('«через месяц» on %s is %s', (now, day) => {
    expectParse('Отчёт через месяц', now, { day });
  });
});

describe('written dates: year roll and days that do not exist', () => {
  const cases: [string, Date, string | null][] = [
    ['report 5 may', local(2026, 5, 10), '2027-05-05'],
    ['report 5 may 2020', local(2026, 5, 10), '2020-05-05'],
    ['report 10 may', local(2026, 5, 10), '2026-05-10'],
    ['отчёт 31.02', WEDNESDAY, null],
    ['отчёт 31 апреля', WEDNESDAY, null],
    ['отчёт 29 февраля', WEDNESDAY, null],
    ['отчёт 29 февраля', local(2028, 1, 10), '2028-02-29'],
    ['отчёт 29 февраля', local(2028, 3, 1), null],
    ['отчёт 29.02', local(2027, 3, 1), null],
    ['отчёт 1.01', local(2026, 12, 31), '2027-01-01'],
    ['отчёт 5.05.0099', WEDNESDAY, null],
    ['отчёт 31.12.1999', WEDNESDAY, '1999-12-31'],
  ];
  it.each(cases)('%s on %s gives %s', (text, now, day) => {
    expectParse(text, now, day === null ? null : { day });
  });

  it('falls through to the next rule when a written date names no day', () => {
    expectParse('отчёт 31 апреля или 12.05', WEDNESDAY, { day: '2026-05-12', title: 'отчёт 31 апреля или' });
  });
});

describe('the bare hour after a day phrase', () => {
  const cases: [string, Expected][] = [
    [
      'Купить молоко завтра в 9',
      { day: '2026-03-12', time: '09:00', title: 'Купить молоко', phrases: ['завтра', 'в 9'] },
    ],
    ['Call tomorrow at 7', { day: '2026-03-12', time: '07:00', title: 'Call' }],
    ['Встреча завтра к 10 часам', { time: '10:00', title: 'Встреча часам' }],
    ['Встреча завтра в 9ч', { time: '09:00', title: 'Встреча', phrases: ['завтра', 'в 9ч'] }],
    ['Встреча завтра в 9 часов утром', { time: '09:00', title: 'Встреча утром' }],
    ['Встреча завтра в 0', { time: '00:00' }],
    ['Встреча завтра во 2 половине', { time: '02:00', title: 'Встреча половине' }],
    ['Встреча завтра в 24', { day: '2026-03-12', title: 'Встреча в 24' }],
    ['Встреча завтра в 9:30', { time: '09:30', phrases: ['завтра', 'в 9:30'] }],
    ['Встреча завтра в 9 утра', { time: '09:00', phrases: ['завтра', 'в 9 утра'] }],
    ['Встреча завтра в 7 вечера', { time: '19:00' }],
    ['Call tomorrow at 7pm', { time: '19:00', title: 'Call' }],
    ['Позвонить сегодня вечером в 7', { day: '2026-03-11', time: '19:00', title: 'Позвонить' }],
    ['Call tonight at 8', { day: '2026-03-11', time: '20:00', evening: true, title: 'Call' }],
    ['Call tonight at 12', { time: '12:00' }],
    ['Call tonight at 21', { time: '21:00' }],
    ['Встреча в понедельник в 10.05', { day: '2026-03-16', title: 'Встреча в 10.05' }],
    ['встреча в понедельник в', { day: '2026-03-16', title: 'встреча' }],
  ];
  it.each(cases)('%s', (text, expected) => {
    const result = summary(parseQuickDate(text, WEDNESDAY));
    expect(result).toMatchObject(expected);
    if (!('time' in expected)) expect(result?.time).toBeUndefined();
  });

  it.each([
    ['Встреча 2 завтра pm', 'Встреча 2 pm'],
    ['Call 7 tomorrow pm', 'Call 7 pm'],
  ])('%s: words the day phrase stood between form no time', (text, title) => {
    const result = parseQuickDate(text, WEDNESDAY);
    expect(result).toMatchObject({ day: '2026-03-12', title });
    expect(result?.time).toBeUndefined();
  });

  const excluded = ['класс', 'кабинет', 'этаж', 'аудитория', 'квартира', 'подъезд', 'корпус', 'школа'];
  it.each(excluded)('a number before «%s» is no hour', (word) => {
    const result = parseQuickDate(`Прийти завтра в 5 ${word}`, WEDNESDAY);
    expect(result).toMatchObject({ day: '2026-03-12', title: `Прийти в 5 ${word}` });
    expect(result?.time).toBeUndefined();
  });
});

describe('times', () => {
  const cases: [string, Date, Expected | null][] = [
    ['Позвонить в 15:00', WEDNESDAY, { day: '2026-03-11', time: '15:00', title: 'Позвонить' }],
    ['Позвонить в 14:00', WEDNESDAY, { day: '2026-03-12', time: '14:00' }],
    ['Встреча at 14:30', WEDNESDAY, { day: '2026-03-12', time: '14:30', title: 'Встреча' }],
    ['Звонок в 3 дня', WEDNESDAY, { day: '2026-03-11', time: '15:00' }],
    ['Звонок в 11 ночи', WEDNESDAY, { day: '2026-03-11', time: '23:00' }],
    ['Звонок в 2 ночи', WEDNESDAY, { day: '2026-03-12', time: '02:00' }],
    ['Звонок в 12 утра', WEDNESDAY, { day: '2026-03-12', time: '00:00' }],
    ['Звонок в 12 дня', WEDNESDAY, { day: '2026-03-12', time: '12:00' }],
    ['Звонок к 9 ч.', WEDNESDAY, { day: '2026-03-12', time: '09:00', phrases: ['к 9 ч.'] }],
    ['Обед в полдень', local(2026, 3, 11, 9, 0), { day: '2026-03-11', time: '12:00', title: 'Обед' }],
    ['Run at 9am', WEDNESDAY, { day: '2026-03-12', time: '09:00', title: 'Run' }],
    ['Lunch 12pm', local(2026, 3, 11, 9, 0), { day: '2026-03-11', time: '12:00' }],
    ['Lunch 12am', WEDNESDAY, { time: '00:00' }],
    ['встреча в 7 вечера', local(2026, 3, 11, 20, 0), { day: '2026-03-12', time: '19:00', title: 'встреча' }],
    ['Позвонить в 9', WEDNESDAY, null],
    ['Позвонить в 25:00', WEDNESDAY, null],
    ['Звонок в 13 дня', WEDNESDAY, null],
    ['Run at 13pm', WEDNESDAY, null],
  ];
  it.each(cases)('%s', (text, now, expected) => {
    expectParse(text, now, expected);
  });
});

describe('time from now', () => {
  const lateEvening = local(2026, 3, 11, 23, 30);
  const cases: [string, Expected][] = [
    ['Позвонить через час', { day: '2026-03-12', time: '00:30', title: 'Позвонить' }],
    ['позвонить через 2 часа', { day: '2026-03-12', time: '01:30', title: 'позвонить' }],
    ['позвонить через 20 минут', { day: '2026-03-11', time: '23:50' }],
    ['позвонить через минуту', { day: '2026-03-11', time: '23:31' }],
    ['call in an hour', { day: '2026-03-12', time: '00:30', title: 'call' }],
    ['call in 45 mins', { day: '2026-03-12', time: '00:15' }],
    ['call in a minute', { day: '2026-03-11', time: '23:31' }],
  ];
  it.each(cases)('%s at 23:30', (text, expected) => {
    expectParse(text, lateEvening, expected);
  });

  it('drops the seconds of now and follows the clock change', () => {
    expectParse('call in 1 hour', new Date(2026, 2, 29, 1, 30, 45), { day: '2026-03-29', time: '03:30' });
  });

  it('is not read next to a day phrase', () => {
    const result = parseQuickDate('позвонить завтра через час', WEDNESDAY);
    expect(result).toMatchObject({ day: '2026-03-12', title: 'позвонить через час' });
    expect(result?.time).toBeUndefined();
  });
});

describe('evening', () => {
  const cases: [string, Expected][] = [
    ['Купить хлеб вечером', { day: '2026-03-11', evening: true, title: 'Купить хлеб' }],
    ['Buy bread in the evening', { day: '2026-03-11', evening: true, title: 'Buy bread' }],
    ['Купить хлеб сегодня вечером', { day: '2026-03-11', evening: true, title: 'Купить хлеб' }],
    ['Купить хлеб сегодня вечером', { phrases: ['сегодня вечером'] }],
    ['Позвонить вечером в 7', { day: '2026-03-11', evening: true, title: 'Позвонить в 7' }],
    ['Купить хлеб сегодня, вечером', { day: '2026-03-11', evening: true, title: 'Купить хлеб' }],
    ['купить хлеб завтра вечером', { day: '2026-03-12', evening: true, title: 'купить хлеб' }],
    ['позвонить маме в пятницу вечером', { day: '2026-03-13', evening: true, title: 'позвонить маме' }],
    ['call mum tomorrow evening', { day: '2026-03-12', evening: true, title: 'call mum' }],
    ['call mum friday evening', { day: '2026-03-13', evening: true, title: 'call mum' }],
    ['call mum on friday in the evening', { day: '2026-03-13', evening: true, title: 'call mum' }],
    ['Позвонить завтра вечером в 7', { day: '2026-03-12', evening: true, time: '19:00', title: 'Позвонить' }],
    ['Call friday evening at 8', { day: '2026-03-13', evening: true, time: '20:00', title: 'Call' }],
  ];
  it.each(cases)('%s', (text, expected) => {
    expectParse(text, WEDNESDAY, expected);
  });

  const notEvening: [string, Expected][] = [
    ['Позвонить вечером в 19:00', { day: '2026-03-11', time: '19:00', title: 'Позвонить вечером' }],
    ['Buy bread in the  evening tomorrow', { day: '2026-03-12', title: 'Buy bread in the evening' }],
  ];
  it.each(notEvening)('%s keeps the evening word in the title', (text, expected) => {
    const result = parseQuickDate(text, WEDNESDAY);
    expect(summary(result)).toMatchObject(expected);
    expect(result?.evening).toBeUndefined();
  });
});

describe('a day of the month with a monthly repeat', () => {
  const cases: [string, Date, Expected][] = [
    [
      'pay rent every month on the 1st',
      WEDNESDAY,
      { day: '2026-04-01', recurrence: { freq: 'monthly', dayOfMonth: 1 }, title: 'pay rent' },
    ],
    [
      'каждый месяц 1-го числа оплатить квартиру',
      WEDNESDAY,
      { day: '2026-04-01', recurrence: { freq: 'monthly', dayOfMonth: 1 }, title: 'оплатить квартиру' },
    ],
    [
      'Pay rent every month on the 15th',
      WEDNESDAY,
      { day: '2026-03-15', recurrence: { freq: 'monthly', dayOfMonth: 15 }, title: 'Pay rent' },
    ],
    [
      'pay every month on the 11th',
      WEDNESDAY,
      { day: '2026-03-11', recurrence: { freq: 'monthly', dayOfMonth: 11 } },
    ],
    ['оплатить 15 числа каждый месяц', WEDNESDAY, { day: '2026-03-15', title: 'оплатить' }],
    [
      'оплатить ежемесячно 15-го',
      WEDNESDAY,
      { day: '2026-03-15', recurrence: { freq: 'monthly', dayOfMonth: 15 } },
    ],
    [
      'report every 2 months on the 3rd',
      WEDNESDAY,
      { day: '2026-04-03', recurrence: { freq: 'monthly', interval: 2, dayOfMonth: 3 } },
    ],
    ['close books every month on the 31st', local(2026, 4, 5), { day: '2026-05-31' }],
    ['pay every month on the 1st at 9am', WEDNESDAY, { day: '2026-04-01', time: '09:00', title: 'pay' }],
  ];
  it.each(cases)('%s', (text, now, expected) => {
    expectParse(text, now, expected);
  });

  it.each([
    ['meet on the 1st', 'meet on the 1st'],
    ['отчёт 15 числа каждую неделю', 'отчёт 15 числа'],
  ])('without a monthly repeat %s keeps the words in the title', (text, title) => {
    const result = parseQuickDate(text, WEDNESDAY);
    expect(result?.title ?? text).toBe(title);
    expect(result?.recurrence?.dayOfMonth).toBeUndefined();
  });
});

describe('the bare hour after a repeat phrase', () => {
  it.each([
    ['every day at 8 take pills', { day: '2026-03-12', time: '08:00', title: 'take pills' }],
    ['каждый день в 9 зарядка', { day: '2026-03-12', time: '09:00', title: 'зарядка' }],
    ['every day at 16 stretch', { day: '2026-03-11', time: '16:00', title: 'stretch' }],
    ['каждый понедельник в 10 планёрка', { day: '2026-03-16', time: '10:00', title: 'планёрка' }],
    ['каждый день в 5 класс', { recurrence: { freq: 'daily' }, title: 'в 5 класс' }],
  ] as [string, Expected][])('%s', (text, expected) => {
    expectParse(text, WEDNESDAY, expected);
  });
});

describe('words that name no day and no repeat', () => {
  it.each([
    ['The 5th Wave'],
    ['paprika'],
    ['Marching band practice'],
    ['Sun Tzu notes'],
    ['May the best one win'],
    ['room 2nd floor'],
    ['прочитать «Мастер и Маргарита»'],
  ])('%s is left as it is', (text) => {
    expect(parseQuickDate(text, WEDNESDAY)).toBeNull();
  });

  it.each([
    ['Уборка воскресенье', '2026-03-15'],
    ['clean sunday', '2026-03-15'],
  ])('a lone weekday in %s is that day, never a weekly repeat', (text, day) => {
    const result = parseQuickDate(text, WEDNESDAY);
    expect(result).toMatchObject({ day });
    expect(result?.recurrence).toBeUndefined();
  });
});

describe('repeat phrases in a line', () => {
  const cases: [string, Expected][] = [
    ['Зарядка каждый день', { day: '2026-03-11', recurrence: { freq: 'daily' }, title: 'Зарядка' }],
    [
      'планёрка каждый понедельник',
      { day: '2026-03-16', recurrence: { freq: 'weekly', weekdays: [1] }, title: 'планёрка' },
    ],
    [
      'Спорт каждый вторник и четверг',
      { day: '2026-03-12', recurrence: { freq: 'weekly', weekdays: [2, 4] } },
    ],
    ['Отчёт каждые 2 недели', { day: '2026-03-11', recurrence: { freq: 'weekly', interval: 2 } }],
    [
      'Полить цветы каждые! 3 дня',
      { day: '2026-03-11', recurrence: { freq: 'daily', interval: 3, mode: 'after-completion' } },
    ],
    [
      'Стендап по будням в 10:00',
      { day: '2026-03-11', time: '10:00', recurrence: { freq: 'weekly', weekdays: [1, 2, 3, 4, 5] } },
    ],
    [
      'Gym every mon, wed and fri at 7pm',
      {
        day: '2026-03-11',
        time: '19:00',
        recurrence: { freq: 'weekly', weekdays: [1, 3, 5] },
        title: 'Gym',
        phrases: ['every mon, wed and fri', 'at 7pm'],
      },
    ],
    ['Yoga every tues', { day: '2026-03-17', recurrence: { freq: 'weekly', weekdays: [2] } }],
    [
      'Pay rent every 2 weeks on friday',
      { day: '2026-03-13', recurrence: { freq: 'weekly', interval: 2 }, title: 'Pay rent' },
    ],
    [
      'Оплатить счёт ежемесячно',
      { day: '2026-03-11', recurrence: { freq: 'monthly' }, title: 'Оплатить счёт' },
    ],
    ['Отчёт каждый месяц в 9:00', { day: '2026-03-12', time: '09:00', recurrence: { freq: 'monthly' } }],
  ];
  it.each(cases)('%s', (text, expected) => {
    expectParse(text, WEDNESDAY, expected);
  });

  it('writes no time zone into the rule', () => {
    expect(parseQuickDate('Стендап каждый день', WEDNESDAY)?.recurrence).toEqual({ freq: 'daily' });
  });
});

describe('titles', () => {
  const cases: [string, string | null][] = [
    ['Завтра, позвонить маме.', 'Позвонить маме.'],
    ['завтра: позвонить маме', 'позвонить маме'],
    ['Купить хлеб завтра в', 'Купить хлеб'],
    ['Позвонить маме завтра!', 'Позвонить маме!'],
    ['Завтра — позвонить маме', 'Позвонить маме'],
    ['tomorrow   call   mum', 'call mum'],
    ['Ёлку купить в пятницу', 'Ёлку купить'],
    ['  Завтра ёлка', 'Ёлка'],
    ['1 кг яблок завтра', '1 кг яблок'],
    ['завтра', null],
    ['завтра в 9', null],
    ['Завтра в', null],
    ['на завтра', null],
    ['Купить молоко', null],
    ['', null],
  ];
  it.each(cases)('%s gives the title %s', (text, title) => {
    const result = parseQuickDate(text, WEDNESDAY);
    if (title === null) expect(result).toBeNull();
    else expect(result?.title).toBe(title);
  });

  it('answers null for an instant that is not a time', () => {
    expect(parseQuickDate('отчёт завтра', new Date(Number.NaN))).toBeNull();
  });
});

describe('quickDateToIso', () => {
  it('gives the local time of the day as UTC text', () => {
    const result = parseQuickDate('Позвонить маме завтра в 9', WEDNESDAY);
    expect(result && quickDateToIso(result)).toBe('2026-03-12T08:00:00.000Z');
    expect(quickDateToIso({ day: '2026-07-01', time: { hours: 9, minutes: 15 } })).toBe(
      '2026-07-01T07:15:00.000Z',
    );
  });

  it('is null without a time or with a day that is not a date', () => {
    expect(quickDateToIso({ day: '2026-03-12' })).toBeNull();
    expect(quickDateToIso({ day: 'soon', time: { hours: 9, minutes: 0 } })).toBeNull();
  });
});

describe('parseSomeday', () => {
  const cases: [string, { title: string; phrase: string } | null][] = [
    ['Прочитать книгу когда нибудь', { title: 'Прочитать книгу', phrase: 'когда нибудь' }],
    ['когда-нибудь выучить испанский', { title: 'выучить испанский', phrase: 'когда-нибудь' }],
    ['Когда-либо съездить в Рим', { title: 'Съездить в Рим', phrase: 'Когда-либо' }],
    ['съездить в Рим когда либо', { title: 'съездить в Рим', phrase: 'когда либо' }],
    ['Learn Spanish someday', { title: 'Learn Spanish', phrase: 'someday' }],
    ['Someday: learn Spanish', { title: 'Learn Spanish', phrase: 'Someday' }],
    ['learn Spanish some day', { title: 'learn Spanish', phrase: 'some day' }],
    ['learn Spanish some  day', null],
    ['выучить когда  нибудь', null],
    ['learn somedays', null],
    ['когда-нибудь', null],
    ['Someday', null],
  ];
  it.each(cases)('%s', (text, expected) => {
    expect(parseSomeday(text)).toEqual(expected);
  });
});

describe('any line', () => {
  const fragments = [
    'завтра',
    'в',
    '9',
    ':',
    '30',
    'каждый',
    'every',
    'mon',
    ',',
    'и',
    'and',
    'через',
    '2',
    'часа',
    'вечером',
    'next',
    'friday',
    '31.02',
    '12',
    'мая',
    '.',
    '!',
    '?',
    '—',
    'pm',
    'ч.',
    'когда-нибудь',
    'Купить',
    'хлеб',
    'ёж',
  ];
  const line = fc
    .array(fc.tuple(fc.constantFrom(...fragments), fc.constantFrom(' ', '  ', '', '\t')), { maxLength: 12 })
    .map((parts) => parts.map(([word, gap]) => word + gap).join(''));
  const instant = fc.date({ min: new Date(2000, 0, 1), max: new Date(2099, 11, 31), noInvalidDate: true });

  it('gives null or a result whose title is not empty, whose day is a date key and whose phrases stood in the line', () => {
    fc.assert(
      fc.property(line, instant, (text, now) => {
        const result = parseQuickDate(text, now);
        if (result === null) return;
        expect(result.title).not.toBe('');
        expect(result.title).toBe(result.title.trim());
        expect(isDateKey(result.day)).toBe(true);
        for (const phrase of result.phrases) expect(text).toContain(phrase);
      }),
      { numRuns: 500 },
    );
  });
});
