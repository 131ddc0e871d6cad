/**
 * Chooses the splash's greeting for the hour and weekday, with the user's first name in some of
 * them. The random source is injectable so that a test can steer every draw.
 */
import { GREETINGS, type GreetingList, type GreetingLocale } from './greetings';

export type Gender = 'm' | 'f';
export type RandomSource = () => number;

const SPICE_CHANCE = 0.12;
const NAMED_CHANCE = 0.45;
const NAMED_POOL_CHANCE = 0.6;
const TIME_AND_DAY_CHANCE = 0.5;

type Lists = Readonly<Record<GreetingList, readonly string[]>>;

function pick(list: readonly string[], random: RandomSource): string {
  return list[Math.min(list.length - 1, Math.floor(random() * list.length))] ?? '';
}

function timeList(hour: number): GreetingList {
  if (hour < 5 || hour >= 22) return 'night';
  if (hour < 12) return 'morning';
  if (hour < 18) return 'afternoon';
  return 'evening';
}

function dayList(weekday: number): GreetingList | null {
  if (weekday === 1) return 'monday';
  if (weekday === 5) return 'friday';
  if (weekday === 0 || weekday === 6) return 'weekend';
  return null;
}

/** The gendered variant of a list when it has entries, else the neutral list. */
function variant(lists: Lists, base: 'namedMorning' | 'namedEvening' | 'namedNight', gender?: Gender) {
  if (gender) {
    const gendered = lists[`${base}${gender === 'm' ? 'M' : 'F'}`];
    if (gendered.length > 0) return gendered;
  }
  return lists[base];
}

/** The named pool for the time, day and gender, in its fixed order. */
export function namedPool(lists: Lists, hour: number, weekday: number, gender?: Gender): string[] {
  const pool: string[] = [];
  if (gender) pool.push(...lists[gender === 'm' ? 'namedM' : 'namedF']);
  if (hour >= 5 && hour < 12) pool.push(...variant(lists, 'namedMorning', gender));
  if (hour >= 18 && hour < 22) pool.push(...variant(lists, 'namedEvening', gender));
  if (hour < 5 || hour >= 22) pool.push(...variant(lists, 'namedNight', gender));
  if (weekday === 5) pool.push(...lists.namedFriday);
  if (weekday === 0 || weekday === 6) pool.push(...lists.namedWeekend);
  return pool;
}

/** The list of the unnamed time-and-day draw: the time list followed by the day list. */
export function timeAndDayPool(lists: Lists, hour: number, weekday: number): string[] {
  const day = dayList(weekday);
  return [...lists[timeList(hour)], ...(day ? lists[day] : [])];
}

/**
 * The greeting of one start. The very first start greets with the time of
 * day's own first greeting, since most of the other lists speak to someone
 * coming back ("Welcome back", "Back at it").
 */
export function pickGreeting(
  locale: GreetingLocale,
  name: string | null | undefined,
  gender: Gender | null | undefined,
  now: Date,
  random: RandomSource = Math.random,
  firstStart = false,
): string {
  const lists = GREETINGS[locale];
  const hour = now.getHours();
  const weekday = now.getDay();
  const sex = gender ?? undefined;
  let text: string;
  if (firstStart) text = lists[timeList(hour)][0] ?? '';
  else if (random() < SPICE_CHANCE) text = pick(lists.spice, random);
  else if (name && random() < NAMED_CHANCE) {
    const pool = namedPool(lists, hour, weekday, sex);
    text = pool.length > 0 && random() < NAMED_POOL_CHANCE ? pick(pool, random) : pick(lists.named, random);
  } else if (random() < TIME_AND_DAY_CHANCE) text = pick(timeAndDayPool(lists, hour, weekday), random);
  else text = pick(lists.any, random);
  return name ? text.replaceAll('{name}', name) : text;
}

/** The first name to greet: the display name up to its first space; none for an e-mail address. */
export function greetingName(displayName: string | null | undefined): string | null {
  const trimmed = (displayName ?? '').trim();
  if (trimmed === '' || trimmed.includes('@')) return null;
  return trimmed.split(/\s/)[0] ?? null;
}

export function greetingGender(gender: string | null | undefined): Gender | null {
  if (gender === 'male') return 'm';
  if (gender === 'female') return 'f';
  return null;
}
