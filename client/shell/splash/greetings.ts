/** The splash's greetings by list and language; "{name}" stands for the user's first name. */

export type GreetingLocale = 'ru' | 'en';

export type GreetingList =
  | 'any'
  | 'morning'
  | 'afternoon'
  | 'evening'
  | 'night'
  | 'monday'
  | 'friday'
  | 'weekend'
  | 'spice'
  | 'named'
  | 'namedM'
  | 'namedF'
  | 'namedMorning'
  | 'namedEvening'
  | 'namedNight'
  | 'namedFriday'
  | 'namedWeekend'
  | 'namedMorningM'
  | 'namedMorningF'
  | 'namedEveningM'
  | 'namedEveningF'
  | 'namedNightM'
  | 'namedNightF';

export const GREETINGS: Readonly<Record<GreetingLocale, Readonly<Record<GreetingList, readonly string[]>>>> =
  {
    ru: {
      any: [
        'Привет',
        'С возвращением',
        'Что сегодня важно?',
        'С чего начнём?',
        'Спокойно и по делу',
        'Всё по порядку',
      ],
      morning: ['Доброе утро', 'С добрым утром', 'Утро. Начнём с главного'],
      afternoon: ['Добрый день', 'Как проходит день?', 'Что осталось на сегодня?'],
      evening: ['Добрый вечер', 'Как прошёл день?', 'Вечер. Уже можно не спешить', 'Что закроем на сегодня?'],
      night: ['Привет, полуночник', 'Засиделся?', 'Ещё не спишь?'],
      monday: ['С понедельником', 'Новая неделя', 'Начнём неделю'],
      friday: ['Почти выходные', 'Пятничное настроение'],
      weekend: ['Хороших выходных', 'Выходные. Можно не спешить'],
      spice: ['Одно дело за раз', 'Что не отпускает?', 'Чай и дела?'],
      named: [
        'А вот и {name}',
        'О, {name}',
        'Снова здесь, {name}',
        'С возвращением, {name}',
        '{name}, привет',
        'На месте, {name}',
      ],
      namedM: ['{name} вернулся', 'Кажется, {name} вернулся', '{name} снова в деле', '{name} заглянул'],
      namedF: ['{name} вернулась', 'Кажется, {name} вернулась', '{name} снова в деле', '{name} заглянула'],
      namedMorning: ['Доброе утро, {name}', 'С добрым утром, {name}'],
      namedEvening: ['Добрый вечер, {name}', 'Как прошёл день, {name}?'],
      namedNight: ['Ещё не спишь, {name}?'],
      namedFriday: ['С пятницей, {name}', 'Почти выходные, {name}'],
      namedWeekend: ['Хороших выходных, {name}'],
      namedMorningM: ['Рано поднялся, {name}', 'Бодрое утро, {name}'],
      namedMorningF: ['Рано поднялась, {name}', 'Бодрое утро, {name}'],
      namedEveningM: ['Хорошо потрудился, {name}', 'Как прошёл день, {name}?'],
      namedEveningF: ['Хорошо потрудилась, {name}', 'Как прошёл день, {name}?'],
      namedNightM: ['Засиделся, {name}?', 'Ещё не спишь, {name}?'],
      namedNightF: ['Засиделась, {name}?', 'Ещё не спишь, {name}?'],
    },
    en: {
      any: [
        'Hello',
        'Welcome back',
        'Good to see you',
        'What matters today?',
        'Where do we start?',
        'Nice and steady',
      ],
      morning: ['Good morning', 'Morning. First things first', 'A fresh start'],
      afternoon: ['Good afternoon', "How's the day going?", "What's left for today?"],
      evening: ['Good evening', 'How was your day?', 'Evening. No need to rush', "What's left to wrap up?"],
      night: ['Hello, night owl', 'Still up?', 'Late one tonight?'],
      monday: ['Happy Monday', 'New week', 'Ease into the week'],
      friday: ['Almost the weekend', 'That Friday feeling'],
      weekend: ['Have a good weekend', 'The weekend. No hurry'],
      spice: ['One thing at a time', "What's on your mind?", 'Tea and tasks?'],
      named: [
        '{name} returns',
        'Look who’s back, {name}',
        'There you are, {name}',
        'Back at it, {name}',
        'Welcome back, {name}',
        'Good to see you, {name}',
      ],
      namedM: [],
      namedF: [],
      namedMorning: ['Good morning, {name}', 'Morning, {name}'],
      namedEvening: ['Good evening, {name}', 'How was your day, {name}?'],
      namedNight: ['Still up, {name}?', 'Late one, {name}?'],
      namedFriday: ['Happy Friday, {name}', 'That Friday feeling, {name}'],
      namedWeekend: ['Have a good weekend, {name}'],
      namedMorningM: [],
      namedMorningF: [],
      namedEveningM: [],
      namedEveningF: [],
      namedNightM: [],
      namedNightF: [],
    },
  };
