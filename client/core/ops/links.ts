/**
 * Item links: web addresses and references to a resource of one of the
 * maker's products in the product-neutral form "corvane:<product>/<type>/<id>".
 * Holds which links are valid, how a list is normalised before it is stored
 * and how a reference becomes a web address.
 */

import type { ItemLink } from '../model/records';
import { hasOwn, isPlainObject, setOwn } from '../util/json';

/** The products a reference can name, with the name shown for each, in display order. */
export const LINK_PRODUCTS = Object.freeze([
  Object.freeze({ id: 'quoma', name: 'Quoma' }),
  Object.freeze({ id: 'larkpage', name: 'Larkpage' }),
  Object.freeze({ id: 'brimmet', name: 'Brimmet' }),
  Object.freeze({ id: 'accounts', name: 'Corvane ID' }),
] as const);

export type LinkProductId = (typeof LINK_PRODUCTS)[number]['id'];

export interface ProductLink {
  product: LinkProductId;
  type: string;
  id: string;
}

/** Product id to the base web address of that product; a product without an entry has no address. */
export type ProductBaseAddresses = Readonly<Partial<Record<LinkProductId, string>>>;

/** The base addresses of this build: none, so references resolve to no address. */
export const PRODUCT_BASE_ADDRESSES: ProductBaseAddresses = Object.freeze({});

const REFERENCE_SCHEME = 'corvane:';
const REFERENCE_PART = /^[A-Za-z0-9][A-Za-z0-9-]*$/;
const WEB_SCHEME = /^https?:\/\//i;
const WEB_ADDRESS = /^https?:\/\/\S+$/i;

const productIds: ReadonlySet<string> = new Set(LINK_PRODUCTS.map((product) => product.id));

function isProductId(value: string): value is LinkProductId {
  return productIds.has(value);
}

/** The reference's three parts, or null when the value is not a text in reference form. */
export function parseProductLink(value: unknown): ProductLink | null {
  if (typeof value !== 'string' || !value.startsWith(REFERENCE_SCHEME)) return null;
  const parts = value.slice(REFERENCE_SCHEME.length).split('/');
  if (parts.length !== 3) return null;
  const [product = '', type = '', id = ''] = parts;
  if (!isProductId(product) || !REFERENCE_PART.test(type) || !REFERENCE_PART.test(id)) return null;
  return { product, type, id };
}

/** A reference, or a text in web address form ("http://" or "https://", more, and no whitespace). */
export function isValidLink(value: unknown): boolean {
  return parseProductLink(value) !== null || (typeof value === 'string' && WEB_ADDRESS.test(value));
}

function trimmedText(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined;
  const text = value.trim();
  return text === '' ? undefined : text;
}

/**
 * The valid entries of a list, each with its uri, title and kind trimmed and
 * empty texts left out; an entry whose uri came before replaces that entry's
 * title and kind and keeps its position. Undefined when the value is not a
 * list or no valid entry remains.
 */
export function normalizeLinks(value: unknown): ItemLink[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const byUri = new Map<string, ItemLink>();
  for (const entry of value) {
    if (!isPlainObject(entry) || typeof entry.uri !== 'string') continue;
    const uri = entry.uri.trim();
    if (!isValidLink(uri)) continue;
    const link: ItemLink = { uri };
    const title = trimmedText(hasOwn(entry, 'title') ? entry.title : undefined);
    const kind = trimmedText(hasOwn(entry, 'kind') ? entry.kind : undefined);
    if (title !== undefined) setOwn(link, 'title', title);
    if (kind !== undefined) setOwn(link, 'kind', kind);
    byUri.set(uri, link);
  }
  return byUri.size === 0 ? undefined : [...byUri.values()];
}

/** The web address a link opens: a reference through its product's base address, a web address as it is. */
export function resolveProductLink(
  uri: string,
  bases: ProductBaseAddresses = PRODUCT_BASE_ADDRESSES,
): string | null {
  const reference = parseProductLink(uri);
  if (reference !== null) {
    const base = hasOwn(bases, reference.product) ? bases[reference.product] : undefined;
    if (typeof base !== 'string') return null;
    return `${base.replace(/\/+$/, '')}/${reference.type}/${reference.id}`;
  }
  return WEB_SCHEME.test(uri) ? uri : null;
}
