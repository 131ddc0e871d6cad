export * from './platform';
export * from './update/desktopUpdate';
export { toBase64, fromBase64 } from './util/base64';
