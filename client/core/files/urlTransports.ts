// The URL clients of the attachment and asset services. They are declared with the account port
// in the lowest layer, where the port can name them.
export type {
  AssetUrlTransport,
  AttachmentUrlTransport,
  AttachmentVariant,
  DownloadTarget,
  UploadTarget,
} from '../ports/fileUrls';
