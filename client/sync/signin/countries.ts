/** The countries a new account can name: every officially assigned ISO 3166-1 alpha-2 code. */

export const COUNTRY_CODES: readonly string[] = `
AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ
BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ BR BS BT BV BW BY BZ
CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ
DE DJ DK DM DO DZ
EC EE EG EH ER ES ET
FI FJ FK FM FO FR
GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY
HK HM HN HR HT HU
ID IE IL IM IN IO IQ IR IS IT
JE JM JO JP
KE KG KH KI KM KN KP KR KW KY KZ
LA LB LC LI LK LR LS LT LU LV LY
MA MC MD ME MF MG MH MK ML MM MN MO MP MQ MR MS MT MU MV MW MX MY MZ
NA NC NE NF NG NI NL NO NP NR NU NZ
OM
PA PE PF PG PH PK PL PM PN PR PS PT PW PY
QA
RE RO RS RU RW
SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV SX SY SZ
TC TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ
UA UG UM US UY UZ
VA VC VE VG VI VN VU
WF WS
YE YT
ZA ZM ZW
`
  .trim()
  .split(/\s+/u);

export const RUSSIA = 'RU';

export interface CountryOption {
  code: string;
  name: string;
}

/** Whether the interface language puts Russia first and chooses it in advance. */
export function prefersRussia(locale: string): boolean {
  return locale.toLowerCase().startsWith('ru');
}

const namers = new Map<string, (code: string) => string>();

function regionNames(locale: string): (code: string) => string {
  const known = namers.get(locale);
  if (known) return known;
  let namer: (code: string) => string;
  try {
    const names = new Intl.DisplayNames([locale], { type: 'region' });
    namer = (code) => names.of(code) ?? code;
  } catch {
    namer = (code) => code;
  }
  namers.set(locale, namer);
  return namer;
}

/**
 * Loads the platform's region names for the locale ahead of the list. The first region-name
 * lookup of a page loads the browser's whole region table, which takes far longer than the list
 * itself; the panel asks for it while the code is being typed, so the new-account step opens at once.
 */
export function prepareCountryNames(locale: string): void {
  regionNames(locale);
}

const built = new Map<string, readonly CountryOption[]>();

/** The countries named in the locale and sorted by its collation, Russia first for Russian. */
export function countryOptions(locale: string): readonly CountryOption[] {
  const known = built.get(locale);
  if (known) return known;
  const nameOf = regionNames(locale);
  const collator = new Intl.Collator(locale);
  const options = COUNTRY_CODES.map((code) => ({ code, name: nameOf(code) })).sort((a, b) =>
    collator.compare(a.name, b.name),
  );
  if (prefersRussia(locale)) {
    const index = options.findIndex((option) => option.code === RUSSIA);
    options.unshift(...options.splice(index, 1));
  }
  built.set(locale, options);
  return options;
}
