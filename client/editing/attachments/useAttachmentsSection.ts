import { onBeforeUnmount, reactive, shallowReactive, shallowRef, watch, type Ref } from 'vue';
import {
  attachFile,
  clearTransferStatus,
  deleteAttachment as deleteAttachmentRow,
  downloadBlob,
  engineOf,
  scopeAttachmentService,
  setTransferStatus,
  useAttachmentService,
  useTransferStatus,
  type Attachment,
  type AttachmentService,
  type AttachmentVariant,
} from '@core';
import { isImage, safeDownloadName } from './attachmentFiles';

export interface AttachmentsSource {
  itemId: Ref<string | null | undefined>;
  commentId: Ref<string | null | undefined>;
  scopeId: Ref<string | null | undefined>;
}

export interface ViewerState {
  open: boolean;
  blob: Blob | null;
  filename: string;
  loading: boolean;
}

function serviceOf(scopeId: string | null | undefined): AttachmentService {
  return scopeId ? scopeAttachmentService(scopeId) : useAttachmentService();
}

/**
 * The attachments of one item or comment: the list, thumbnails, adding, opening, downloading,
 * retrying and deleting. Transfers are reflected from the page-wide status map, which the upload
 * driver also writes.
 */
export function useAttachmentsSection(source: AttachmentsSource) {
  const list = shallowRef<Attachment[]>([]);
  const thumbnails = shallowReactive(new Map<string, string>());
  const loadingThumbnails = new Set<string>();
  const downloading = new Set<string>();
  const statuses = useTransferStatus();
  const viewer = reactive<ViewerState>({ open: false, blob: null, filename: '', loading: false });
  let request = 0;
  let ended = false;

  const engine = () => engineOf(source.scopeId.value);
  const service = () => serviceOf(source.scopeId.value);

  function releaseThumbnail(id: string): void {
    const url = thumbnails.get(id);
    if (url) URL.revokeObjectURL(url);
    thumbnails.delete(id);
  }

  async function loadThumbnail(attachment: Attachment): Promise<void> {
    loadingThumbnails.add(attachment.id);
    try {
      const blob = await service().getBlob(attachment, 'thumb');
      const stillListed = list.value.some((row) => row.id === attachment.id);
      if (blob && !ended && stillListed && !thumbnails.has(attachment.id)) {
        thumbnails.set(attachment.id, URL.createObjectURL(blob));
      }
    } catch {
      // The file icon stays.
    } finally {
      loadingThumbnails.delete(attachment.id);
    }
  }

  function refreshThumbnails(): void {
    const listed = new Set(list.value.map((row) => row.id));
    for (const id of [...thumbnails.keys()]) if (!listed.has(id)) releaseThumbnail(id);
    for (const attachment of list.value) {
      if (isImage(attachment) && !thumbnails.has(attachment.id) && !loadingThumbnails.has(attachment.id)) {
        void loadThumbnail(attachment);
      }
    }
  }

  async function reload(): Promise<void> {
    const ticket = ++request;
    const itemId = source.itemId.value;
    const commentId = source.commentId.value;
    let rows: Attachment[] = [];
    try {
      const repository = engine().ctx.attachments;
      if (commentId) rows = await repository.byComment(commentId);
      else if (itemId) rows = await repository.byItem(itemId);
    } catch (error) {
      console.warn('[attachments] list failed', error);
      return;
    }
    if (ticket !== request || ended) return;
    list.value = rows;
    refreshThumbnails();
  }

  /** Adds files in turn; a failure stops the rest and rejects, files before it stay added. */
  async function addFiles(files: Iterable<File> | ArrayLike<File>): Promise<void> {
    const chosen = Array.from(files);
    const itemId = source.itemId.value ?? null;
    const commentId = source.commentId.value ?? null;
    if (chosen.length === 0 || (!itemId && !commentId)) return;
    const parent = commentId ? { itemId: null, commentId } : { itemId, commentId: null };
    const target = engine();
    try {
      for (const file of chosen) await attachFile(target, service(), file, parent);
    } finally {
      target.bus.notifyChange();
    }
  }

  async function fetchAttachmentBlob(
    attachment: Attachment,
    variant: AttachmentVariant,
  ): Promise<Blob | undefined> {
    clearTransferStatus(attachment.id);
    setTransferStatus(attachment.id, 'download', 'inflight', 0);
    try {
      const blob = await service().getBlob(attachment, variant, {
        onProgress: (loaded, total) =>
          setTransferStatus(
            attachment.id,
            'download',
            'inflight',
            total ? Math.round((loaded / total) * 100) : 0,
          ),
      });
      clearTransferStatus(attachment.id);
      return blob;
    } catch (error) {
      setTransferStatus(attachment.id, 'download', 'failed', 0);
      throw error;
    }
  }

  async function downloadAttachment(attachment: Attachment): Promise<void> {
    if (downloading.has(attachment.id)) return;
    downloading.add(attachment.id);
    try {
      const blob = await fetchAttachmentBlob(attachment, 'full');
      if (blob) downloadBlob(blob, safeDownloadName(attachment.filename));
    } catch (error) {
      console.warn('[attachments] download failed', attachment.id, error);
    } finally {
      downloading.delete(attachment.id);
    }
  }

  function closeViewer(): void {
    Object.assign(viewer, { open: false, blob: null, filename: '', loading: false });
  }

  async function openAttachment(attachment: Attachment): Promise<void> {
    if (!isImage(attachment)) return downloadAttachment(attachment);
    Object.assign(viewer, { open: true, blob: null, filename: attachment.filename, loading: true });
    try {
      const blob = await fetchAttachmentBlob(attachment, 'full');
      if (!viewer.open || viewer.filename !== attachment.filename || !blob) return;
      viewer.blob = blob;
      viewer.loading = false;
    } catch (error) {
      console.warn('[attachments] open failed', attachment.id, error);
      closeViewer();
    }
  }

  function retryAttachment(attachment: Attachment): void {
    if (attachment.status === 'stored' || attachment.deletedAt) return;
    clearTransferStatus(attachment.id);
    engine().bus.notifyChange();
  }

  /** Soft-deletes one attachment; false (and a console line) when that fails. */
  async function removeAttachment(attachment: Attachment): Promise<boolean> {
    try {
      await deleteAttachmentRow(engine(), attachment.id);
      return true;
    } catch (error) {
      console.warn('[attachments] failed to delete', attachment.id, error);
      return false;
    }
  }

  let unsubscribe: (() => void) | null = null;
  watch(
    [source.itemId, source.commentId, source.scopeId],
    () => {
      unsubscribe?.();
      unsubscribe = null;
      try {
        unsubscribe = engine().bus.onChange(() => void reload());
      } catch (error) {
        console.warn('[attachments] no engine', error);
        return;
      }
      void reload();
    },
    { immediate: true },
  );

  onBeforeUnmount(() => {
    ended = true;
    request++;
    unsubscribe?.();
    for (const id of [...thumbnails.keys()]) releaseThumbnail(id);
  });

  return {
    list,
    thumbnails,
    statuses,
    viewer,
    reload,
    addFiles,
    fetchAttachmentBlob,
    openAttachment,
    downloadAttachment,
    retryAttachment,
    removeAttachment,
    closeViewer,
  };
}
