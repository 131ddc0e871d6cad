/** The about page's rights notice: the first year, and the current one once it differs (en dash). */
export const FIRST_YEAR = 2024;

export function rightsYears(year: number): string {
  return year <= FIRST_YEAR ? String(FIRST_YEAR) : `${FIRST_YEAR}\u2013${year}`;
}

export function rightsNotice(year: number, company: string): string {
  return `\u00a9 ${rightsYears(year)} ${company}`;
}
