import type { Ref } from 'vue';
import type { PLURAL_KEYS, PREFIXES } from './inventory';
import type { InventoryEntry, SectionKeys, SectionName, TextGroup, TextKey } from './keyInventory';

export type {
  InventorySection,
  PlaceholderName,
  SectionKeys,
  SectionName,
  TextGroup,
  TextKey,
} from './keyInventory';

/** The form names a plural object may hold; "other" is the one every plural object has. */
export type PluralForm = 'zero' | 'one' | 'two' | 'few' | 'many' | 'other';

/** The texts of one key chosen by a count; "other" answers for any form it lacks. */
export type PluralForms = { readonly other: string } & { readonly [F in PluralForm]?: string };

/** One node of a text table: a text, a plural object or a nested section. */
export type TextNode = string | PluralForms | TextTable;

/** The texts of one locale as a tree of sections, keyed by camelCase names. */
export interface TextTable {
  readonly [name: string]: TextNode;
}

/** What a key resolves to: a text or a plural object. */
export type TextEntry = string | PluralForms;

export type LocaleCode = 'ru' | 'en';

export interface LocaleInfo {
  readonly code: LocaleCode;
  readonly nativeName: string;
  readonly englishName: string;
  readonly dir: 'ltr' | 'rtl';
  /** The language tag for date and number formatting. */
  readonly intl: string;
}

/** Values for the "{name}" placeholders of a text; `count` also chooses the plural form. */
export type TextParams = Readonly<Record<string, string | number>>;

/** A key built at run time from a declared prefix (`nav.${id}`). */
export type PrefixedKey = `${(typeof PREFIXES)[number]['prefix']}${string}`;

/** What `t` accepts: a known key, or a key completed at run time from a declared prefix. */
export type TextKeyInput = TextKey | PrefixedKey;

export type TextFunction = (key: TextKeyInput, params?: TextParams) => string;

export interface Translator {
  readonly locale: LocaleCode;
  readonly t: TextFunction;
}

/** The two tables; Russian is always present and is every other locale's fallback. */
export interface TextTables {
  readonly ru: TextTable;
  readonly en: TextTable;
}

type RussianPlural = {
  readonly one: string;
  readonly few: string;
  readonly many: string;
  readonly other: string;
};
type EnglishPlural = { readonly one: string; readonly other: string };

type PluralKeyOf<L extends LocaleCode> = (typeof PLURAL_KEYS)[L][number];

type EntryOf<K extends string, L extends LocaleCode> =
  K extends PluralKeyOf<L> ? (L extends 'ru' ? RussianPlural : EnglishPlural) : string;

type LeafName<K> = K extends `${string}.${string}` ? never : K;
type BranchName<K> = K extends `${infer A}.${string}` ? A : never;
type BranchLeaf<K, A extends string> = K extends `${A}.${infer B}` ? B : never;

/** The exact shape of one written section in one language: every key, plural where declared. */
export type SectionTexts<S extends SectionName, L extends LocaleCode> = {
  readonly [K in LeafName<SectionKeys<S>>]: EntryOf<`${S}.${K}`, L>;
} & {
  readonly [A in BranchName<SectionKeys<S>>]: {
    readonly [B in BranchLeaf<SectionKeys<S>, A>]: EntryOf<`${S}.${A}.${B}`, L>;
  };
};

type SectionsOfGroup<G extends TextGroup> = Extract<InventoryEntry, { group: G }>['name'];

/**
 * The sections of one group in one language. A section may still be absent, but a section that is
 * written holds every key of the inventory and no other.
 */
export type GroupTexts<G extends TextGroup, L extends LocaleCode> = {
  readonly [S in SectionsOfGroup<G>]?: SectionTexts<S, L>;
};

/** The members every screen gets from `useI18n`. */
export interface I18n {
  readonly locale: Readonly<Ref<LocaleCode>>;
  readonly locales: readonly LocaleInfo[];
  readonly t: TextFunction;
  readonly setLocale: (code: string) => void;
  readonly scheduleLabel: (value: unknown, now?: Date | number) => string;
  readonly scheduleChipLabel: (value: unknown, now?: Date | number) => string;
  readonly momentLabel: (value: unknown, now?: Date | number) => string;
  readonly shortDate: (value: unknown) => string;
  readonly timeAgo: (value: unknown, now?: Date | number) => string;
}
