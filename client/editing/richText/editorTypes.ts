import type { RichTextDoc } from '@core';

/** Turns an image file into the `src` to store ("att:" and an attachment id), or null to skip it. */
export type ImageUpload = (file: File) => Promise<string | null>;

/** The bytes of an attachment's image, or null when there are none. */
export type ImageResolver = (attachmentId: string) => Promise<Blob | null>;

/** One person offered by the "@" suggestion. */
export interface MentionCandidate {
  id: string;
  label: string;
  sublabel?: string;
}

/** The candidates for a typed query, answered at once. */
export type MentionItems = (query: string) => MentionCandidate[];

export interface RichTextEditorProps {
  modelValue?: RichTextDoc | null;
  variant?: 'bordered' | 'plain';
  placeholder?: string;
  editable?: boolean;
  imageUpload?: ImageUpload;
  imageResolver?: ImageResolver;
  mentionItems?: MentionItems;
}
