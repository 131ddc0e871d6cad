/** The pages of Todoist's help centre the import links to, English and Russian. */
import type { LocaleCode } from '@i18n';

export interface TodoistHelpLinks {
  /** Where the API token is found. */
  token: string;
  /** How projects are exported as CSV files. */
  export: string;
}

const HELP_ORIGIN = 'https://todoist.com';
const TOKEN_ARTICLE = '/help/articles/find-your-api-token-Jpzx9IIlB';
const EXPORT_ARTICLE = '/help/articles/import-or-export-a-project-as-a-csv-file-in-todoist-YC8YvN';

/** English pages for the English interface, Russian pages otherwise. */
export function todoistHelpLinks(locale: LocaleCode): TodoistHelpLinks {
  const language = locale === 'en' ? '' : '/ru';
  return {
    token: `${HELP_ORIGIN}${language}${TOKEN_ARTICLE}`,
    export: `${HELP_ORIGIN}${language}${EXPORT_ARTICLE}`,
  };
}
