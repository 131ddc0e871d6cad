/**
 * How an item link is shown: the product's display name for a reference, the text of the link and
 * the address it opens. The product base addresses come from the build settings.
 */
import {
  LINK_PRODUCTS,
  parseProductLink,
  resolveProductLink,
  type ItemLink,
  type LinkProductId,
  type ProductBaseAddresses,
} from '@core';

/** Product id to the name shown on a reference's chip. */
export const PRODUCT_NAMES: Readonly<Record<LinkProductId, string>> = Object.freeze(
  Object.fromEntries(LINK_PRODUCTS.map((product) => [product.id, product.name])) as Record<
    LinkProductId,
    string
  >,
);

/** The build settings that carry a product's base address. */
export interface ProductAddressSettings {
  LARKPAGE_URL?: string;
  BRIMMET_URL?: string;
  ACCOUNTS_URL?: string;
}

/** The base addresses of the settings that are set and not empty. */
export function productBaseUrlsOf(settings: ProductAddressSettings): ProductBaseAddresses {
  const bases: Partial<Record<LinkProductId, string>> = {};
  const entries: [LinkProductId, string | undefined][] = [
    ['larkpage', settings.LARKPAGE_URL],
    ['brimmet', settings.BRIMMET_URL],
    ['accounts', settings.ACCOUNTS_URL],
  ];
  for (const [product, address] of entries) {
    const text = typeof address === 'string' ? address.trim() : '';
    if (text !== '') bases[product] = text;
  }
  return Object.freeze(bases);
}

/** The base addresses of this build; the desktop build sets none. */
export const PRODUCT_BASE_URLS: ProductBaseAddresses = productBaseUrlsOf(
  import.meta.env as ProductAddressSettings,
);

/** What one link row shows. */
export interface LinkView {
  uri: string;
  title: string | undefined;
  kind: string | undefined;
  /** The product's display name for a reference, null for a web address. */
  product: string | null;
  label: string;
  /** The address to open, or null when the link cannot be followed. */
  href: string | null;
}

const SHORT_LABEL_LENGTH = 80;

/** A web address's host without "www.", else the text without its scheme, cut to 80 characters. */
export function shortLinkLabel(text: string): string {
  try {
    const address = new URL(text);
    if (address.protocol === 'http:' || address.protocol === 'https:') {
      return address.hostname.replace(/^www\./, '');
    }
  } catch {
    // Not an address: shown as text below.
  }
  return text.replace(/^https?:\/\//i, '').slice(0, SHORT_LABEL_LENGTH);
}

export function describeLink(link: ItemLink, bases: ProductBaseAddresses = PRODUCT_BASE_URLS): LinkView {
  const reference = parseProductLink(link.uri);
  const title = link.title !== undefined && link.title !== '' ? link.title : undefined;
  let label: string;
  if (title !== undefined) label = title;
  else if (reference !== null) label = `${reference.type} ${reference.id}`;
  else label = shortLinkLabel(link.uri);
  return {
    uri: link.uri,
    title,
    kind: link.kind !== undefined && link.kind !== '' ? link.kind : undefined,
    product: reference === null ? null : PRODUCT_NAMES[reference.product],
    label,
    href: resolveProductLink(link.uri, bases),
  };
}
