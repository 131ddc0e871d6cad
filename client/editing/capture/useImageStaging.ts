/**
 * Images pasted or dropped into Quick Add's notes before the item exists. Each is prepared and
 * stored locally at once under an attachment id chosen in advance, with a draft manifest beside
 * it so an interrupted capture is resolved at the next start; at save time the images follow the
 * destination, those taken out of the notes go, and the rest become the item's attachments.
 */
import { ref, shallowRef, type Ref, type ShallowRef } from 'vue';
import {
  attachmentUndoResource,
  bodyReferencesAttachment,
  commitAttachment,
  deleteAttachment,
  deleteQuickAddDraft,
  isLive,
  prepareAttachmentFile,
  registerLiveQuickAddDraft,
  saveQuickAddDraft,
  saveQuickAddDraftStub,
  type PreparedAttachment,
  type RichTextDoc,
} from '@core';
import type { QuickAddTarget } from './quickAddTarget';

export interface StagedImage {
  /** The database and service the image now belongs to. */
  target: QuickAddTarget;
  prepared: PreparedAttachment;
  /** Every target holding local bytes and a manifest of this image; normally only its own. */
  locations: QuickAddTarget[];
}

export interface ImageStagingDeps {
  /** The current destination; throws while the chosen workspace is not writable. */
  target: () => QuickAddTarget;
  /** The dialog's pre-allocated item id. */
  itemId: () => string;
  notes: () => RichTextDoc | null;
  busy: () => boolean;
  /** Shows the dialog's save-failed line. */
  showFailure: () => void;
}

export interface ImageStaging {
  staged: ShallowRef<readonly StagedImage[]>;
  inFlight: Ref<number>;
  stageImage(file: File): Promise<string | null>;
  resolveImage(id: string): Promise<Blob | null>;
  moveStagedImages(target: QuickAddTarget): Promise<void>;
  dropUnreferencedImages(transactionId: string): Promise<void>;
  commitStagedImages(target: QuickAddTarget, itemId: string, transactionId: string): Promise<void>;
  deleteStagedAttachments(): Promise<void>;
  discardStagedImages(): Promise<void>;
  /** Starts a new generation: late preparations clean up after themselves; none counts as in flight. */
  newGeneration(): void;
  /** Forgets the staged list and the committed set. */
  forget(): void;
}

/** Removes the bytes and the manifest of one image from one location. */
async function removeCopy(location: QuickAddTarget, id: string): Promise<void> {
  await location.attachments.discardLocal(id, { strict: true });
  await deleteQuickAddDraft(location.engine, id);
}

async function removeCopyQuietly(location: QuickAddTarget, id: string): Promise<void> {
  try {
    await removeCopy(location, id);
  } catch {
    // What cannot be removed now is resolved by the draft recovery at the next start.
  }
}

/** Prepares the file in the target under the id and writes its manifests; cleans up on failure. */
async function prepareIn(
  target: QuickAddTarget,
  file: Blob,
  id: string,
  itemId: string,
): Promise<PreparedAttachment> {
  await saveQuickAddDraftStub(target.engine, id, itemId);
  try {
    const prepared = await prepareAttachmentFile(target.engine, target.attachments, file, id);
    await saveQuickAddDraft(target.engine, itemId, prepared);
    return prepared;
  } catch (error) {
    await removeCopyQuietly(target, id);
    throw error;
  }
}

function fileOf(prepared: PreparedAttachment): File {
  const { preview } = prepared;
  if (preview instanceof File) return preview;
  return new File([preview], prepared.filename, { type: prepared.mime });
}

async function hasLiveRow(image: StagedImage): Promise<boolean> {
  const row = await image.target.engine.ctx.attachments.get(image.prepared.id);
  return row !== undefined && isLive(row);
}

export function createImageStaging(deps: ImageStagingDeps): ImageStaging {
  const staged = shallowRef<readonly StagedImage[]>([]);
  const inFlight = ref(0);
  const committed = new Set<string>();
  const liveDrafts = new Map<string, () => void>();
  let generation = 0;

  function holdDraft(id: string): void {
    if (!liveDrafts.has(id)) liveDrafts.set(id, registerLiveQuickAddDraft(id));
  }

  function releaseDraft(id: string): void {
    liveDrafts.get(id)?.();
    liveDrafts.delete(id);
  }

  function replace(id: string, next: StagedImage | null): void {
    staged.value = next
      ? staged.value.map((image) => (image.prepared.id === id ? next : image))
      : staged.value.filter((image) => image.prepared.id !== id);
  }

  async function stageImage(file: File): Promise<string | null> {
    if (deps.busy()) return null;
    const mine = generation;
    inFlight.value += 1;
    let target: QuickAddTarget | null = null;
    let id = '';
    try {
      target = deps.target();
      id = target.engine.ctx.ids.next();
      holdDraft(id);
      const prepared = await prepareIn(target, file, id, deps.itemId());
      if (mine !== generation) {
        await removeCopyQuietly(target, id);
        releaseDraft(id);
        return null;
      }
      staged.value = [...staged.value, { target, prepared, locations: [target] }];
      return prepared.inlineSrc;
    } catch {
      if (id !== '') releaseDraft(id);
      if (mine === generation) deps.showFailure();
      return null;
    } finally {
      if (mine === generation) inFlight.value -= 1;
    }
  }

  async function resolveImage(id: string): Promise<Blob | null> {
    const image = staged.value.find((entry) => entry.prepared.id === id);
    if (image) return image.prepared.preview;
    return (await deps.target().attachments.getBlobById(id)) ?? null;
  }

  async function moveOne(start: StagedImage, target: QuickAddTarget): Promise<void> {
    const id = start.prepared.id;
    let image = start;
    for (const location of image.locations) {
      if (location.engine === image.target.engine) continue;
      await removeCopy(location, id);
      image = { ...image, locations: image.locations.filter((entry) => entry !== location) };
      replace(id, image);
    }
    if (image.target.scopeId === target.scopeId) return;
    const prepared = await prepareIn(target, fileOf(image.prepared), id, deps.itemId());
    const old = image.target;
    image = { target, prepared, locations: [...image.locations, target] };
    replace(id, image);
    await removeCopy(old, id);
    image = { ...image, locations: [target] };
    replace(id, image);
  }

  async function moveStagedImages(target: QuickAddTarget): Promise<void> {
    for (const image of [...staged.value]) await moveOne(image, target);
  }

  async function dropUnreferencedImages(transactionId: string): Promise<void> {
    const notes = deps.notes();
    for (const image of [...staged.value]) {
      const id = image.prepared.id;
      if (bodyReferencesAttachment(notes, id)) continue;
      if (committed.has(id) || (await hasLiveRow(image))) {
        await deleteAttachment(image.target.engine, id, { transactionId });
        committed.delete(id);
      }
      for (const location of image.locations) await removeCopy(location, id);
      releaseDraft(id);
      replace(id, null);
    }
  }

  async function commitStagedImages(
    target: QuickAddTarget,
    itemId: string,
    transactionId: string,
  ): Promise<void> {
    for (const image of staged.value) {
      const id = image.prepared.id;
      if (committed.has(id)) continue;
      await commitAttachment(
        image.target.engine,
        image.target.attachments,
        image.prepared,
        { itemId },
        { discardOnFailure: false, transactionId },
      );
      committed.add(id);
      await deleteQuickAddDraft(image.target.engine, id);
      releaseDraft(id);
    }
    if (staged.value.length === 0) return;
    const ids = staged.value.map((image) => image.prepared.id);
    target.engine.bus.registerOperationResource(
      transactionId,
      attachmentUndoResource(target.engine, target.attachments, ids),
    );
  }

  async function deleteStagedAttachments(): Promise<void> {
    for (const image of staged.value) {
      const id = image.prepared.id;
      if (committed.has(id) || (await hasLiveRow(image))) {
        await deleteAttachment(image.target.engine, id, { undoable: false });
      }
    }
  }

  async function discardStagedImages(): Promise<void> {
    for (const image of staged.value) {
      for (const location of image.locations) await removeCopy(location, image.prepared.id);
    }
  }

  function newGeneration(): void {
    generation += 1;
    inFlight.value = 0;
  }

  function forget(): void {
    for (const id of [...liveDrafts.keys()]) releaseDraft(id);
    staged.value = [];
    committed.clear();
  }

  return {
    staged,
    inFlight,
    stageImage,
    resolveImage,
    moveStagedImages,
    dropUnreferencedImages,
    commitStagedImages,
    deleteStagedAttachments,
    discardStagedImages,
    newGeneration,
    forget,
  };
}
