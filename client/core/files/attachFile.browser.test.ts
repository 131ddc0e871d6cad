import { describe, expect, it } from 'vitest';
import { createFakeFileUrls } from '../testing/fakeFileUrls';
import { useTestEngines } from '../testing/fixtures/engines';
import { useBlobCaches } from '../testing/fixtures/files';
import { commitAttachment, prepareAttachmentFile } from './attachFile';
import { AttachmentService } from './attachmentService';

const makeEngine = useTestEngines();
const makeCache = useBlobCaches();

async function sizeOf(bytes: Blob): Promise<[number, number]> {
  const bitmap = await createImageBitmap(bytes);
  try {
    return [bitmap.width, bitmap.height];
  } finally {
    bitmap.close();
  }
}

async function jpeg(width: number, height: number): Promise<File> {
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d')!;
  context.fillStyle = '#884422';
  context.fillRect(0, 0, width, height);
  return new File([await canvas.convertToBlob({ type: 'image/jpeg' })], 'photo.jpg', { type: 'image/jpeg' });
}

const SVG =
  '<svg xmlns="http://www.w3.org/2000/svg" width="640" height="320"><circle cx="320" cy="160" r="150"/></svg>';

describe('attachments of images in Chromium', () => {
  it.each([
    {
      name: 'a 4000×3000 JPEG',
      make: () => jpeg(4000, 3000),
      size: [4000, 3000],
      thumb: [320, 240],
      type: 'image/jpeg',
    },
    {
      name: 'an SVG',
      make: async () => new File([SVG], 'logo.svg', { type: 'image/svg+xml' }),
      size: [640, 320],
      thumb: [320, 160],
      type: 'image/png',
    },
  ])(
    '$name is prepared with its size and a staged thumbnail that reads back drawable',
    async ({ make, size, thumb, type }) => {
      const engine = makeEngine();
      const blobs = makeCache();
      const service = new AttachmentService({
        attachments: engine.ctx.attachments,
        blobs,
        transport: createFakeFileUrls().attachments,
        clock: engine.ctx.clock,
        runMutation: engine.ctx.runMutation,
      });
      const file = await make();
      const prepared = await prepareAttachmentFile(engine, service, file);
      expect([prepared.width, prepared.height]).toEqual(size);
      expect((await blobs.db.blobs.get(`${prepared.id}#thumb`))?.pinned).toBe(1);

      const { attachment } = await commitAttachment(engine, service, prepared, { itemId: 'item-1' });
      expect(attachment.mime).toBe(file.type);
      const thumbnail = await service.getBlob(attachment, 'thumb');
      expect(thumbnail?.type).toBe(type);
      expect(await sizeOf(thumbnail!)).toEqual(thumb);
      expect((await service.getBlob(attachment))?.type).toBe(file.type);
    },
  );
});
