/**
 * Rows that hang off items and containers: comments with their replies, the
 * rows describing attached files, the icons of projects and areas, and the
 * restoring of an earlier text of an item's body. Only rows are written
 * here; the bytes belong to the file services.
 */

import type { Command } from '../engine/commandBus';
import type { AppEngine } from '../engine/engine';
import type { Asset, Attachment, Comment, Item, RichTextDoc } from '../model/records';
import { recordRevision } from '../repo/revisions';
import { hasOwn, overlayOwn, setOwn } from '../util/json';
import { type CommandFlags, createRow, updateRow } from './rowCommands';

export interface NewComment {
  itemId: string;
  authorId: string;
  body: RichTextDoc;
  /** The comment this one replies to. */
  parentId?: string | null;
}

export async function addComment(engine: AppEngine, input: NewComment): Promise<Comment> {
  return createRow<Comment>(engine, 'comment', (now) => ({
    id: engine.ctx.ids.next(),
    itemId: input.itemId,
    parentId: input.parentId ?? null,
    authorId: input.authorId,
    body: input.body,
    createdAt: now,
    updatedAt: now,
  }));
}

/** Replaces the body; the repository keeps the body replaced as an "edit" revision. */
export async function editComment(engine: AppEngine, id: string, body: RichTextDoc): Promise<Comment> {
  return updateRow(engine, 'comment', engine.ctx.comments, id, 'editComment: no comment', (stored, now) =>
    overlayOwn(stored, { body, editedAt: now, updatedAt: now }),
  );
}

/** Marks the comment deleted; its replies and attachments stay as they are. */
export async function deleteComment(engine: AppEngine, id: string): Promise<Comment> {
  return updateRow(engine, 'comment', engine.ctx.comments, id, 'deleteComment: no comment', (stored, now) =>
    overlayOwn(stored, { deletedAt: now }),
  );
}

/** The members of a file that both attachments and icons describe. */
type FileMembers = 'mime' | 'size' | 'checksum' | 'width' | 'height';

export interface NewAttachment extends Pick<Attachment, 'filename' | FileMembers> {
  id?: string;
  itemId?: string | null;
  commentId?: string | null;
}

/** Sets the image size members that are given. */
function withImageSize<T extends object>(row: T, input: { width?: number; height?: number }): T {
  if (input.width !== undefined) setOwn(row, 'width', input.width);
  if (input.height !== undefined) setOwn(row, 'height', input.height);
  return row;
}

/** A new attachment row, not yet stored anywhere but on this device. */
export async function createAttachment(
  engine: AppEngine,
  input: NewAttachment,
  options: Pick<CommandFlags, 'transactionId'> = {},
): Promise<Attachment> {
  return createRow<Attachment>(
    engine,
    'attachment',
    (now) =>
      withImageSize<Attachment>(
        {
          id: input.id ?? engine.ctx.ids.next(),
          itemId: input.itemId ?? null,
          commentId: input.commentId ?? null,
          filename: input.filename,
          mime: input.mime,
          size: input.size,
          checksum: input.checksum,
          storageKey: null,
          thumbKey: null,
          status: 'local',
          createdAt: now,
          updatedAt: now,
        },
        input,
      ),
    { transactionId: options.transactionId },
  );
}

/** Marks the attachment row deleted; the bytes are not touched. */
export async function deleteAttachment(
  engine: AppEngine,
  id: string,
  options: CommandFlags = {},
): Promise<Attachment> {
  return updateRow(
    engine,
    'attachment',
    engine.ctx.attachments,
    id,
    'deleteAttachment: no attachment',
    (stored, now) => overlayOwn(stored, { deletedAt: now, updatedAt: now }),
    options,
  );
}

/** The project or area an icon belongs to. */
export type IconOwner = { projectId: string | null } | { areaId: string | null };

export interface NewIcon extends Pick<Asset, FileMembers> {
  owner: IconOwner;
  id?: string;
}

function ownerMember(owner: IconOwner, name: 'projectId' | 'areaId'): string | null {
  if (!hasOwn(owner, name)) return null;
  const value = (owner as Record<string, unknown>)[name];
  return typeof value === 'string' ? value : null;
}

/**
 * Gives a project or an area a new icon: the current one is removed first,
 * as an undo step of its own, then the new row is created.
 */
export async function setIcon(engine: AppEngine, input: NewIcon): Promise<Asset> {
  const { assets } = engine.ctx;
  const projectId = ownerMember(input.owner, 'projectId');
  const areaId = ownerMember(input.owner, 'areaId');
  const current =
    projectId !== null
      ? await assets.iconForProject(projectId)
      : areaId !== null
        ? await assets.iconForArea(areaId)
        : undefined;
  if (current !== undefined) await removeIcon(engine, current.id);
  return createRow<Asset>(engine, 'asset', (now) =>
    withImageSize<Asset>(
      {
        id: input.id ?? engine.ctx.ids.next(),
        kind: 'icon',
        projectId,
        areaId,
        mime: input.mime,
        size: input.size,
        checksum: input.checksum,
        storageKey: null,
        status: 'local',
        createdAt: now,
        updatedAt: now,
      },
      input,
    ),
  );
}

export async function removeIcon(engine: AppEngine, id: string): Promise<Asset> {
  return updateRow(engine, 'asset', engine.ctx.assets, id, 'removeIcon: no asset', (stored, now) =>
    overlayOwn(stored, { deletedAt: now, updatedAt: now }),
  );
}

const REVISION_UNAVAILABLE = 'Text revision unavailable';

/**
 * Puts an earlier body of an item back. The body being replaced is kept
 * first as a "restore" revision, so the user can return to it; that revision
 * stays even when the command then fails.
 */
export async function restoreTextRevision(
  engine: AppEngine,
  itemId: string,
  revisionId: string,
): Promise<void> {
  const { ctx } = engine;
  await engine.bus.dispatchPrepared(async (): Promise<Command> => {
    const item = await ctx.items.get(itemId);
    const revision = await ctx.db.revisions.get(revisionId);
    if (
      item === undefined ||
      item.deletedAt ||
      revision === undefined ||
      revision.recordId !== itemId ||
      revision.sourceTable !== 'items'
    ) {
      throw new Error(REVISION_UNAVAILABLE);
    }
    const now = ctx.clock.nowIso();
    await recordRevision(ctx.db, 'items', item, 'restore', now);
    return {
      kind: 'item.put',
      payload: overlayOwn<Item>(item, { body: revision.body, updatedAt: now }),
      inverse: { kind: 'item.put', payload: item },
    };
  });
}
