import type { TextTables } from '../types';
import { en } from './en';
import { ru } from './ru';

/** Both tables, bundled with the client: the Russian one is every other locale's fallback. */
export const TEXT_TABLES: TextTables = Object.freeze({ ru, en });
